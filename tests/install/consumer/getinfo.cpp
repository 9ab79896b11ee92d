// getinfo PORT ADDRESS: asks the device at ADDRESS on port index PORT for its information record and prints
// the device's name and the address it reports.
#include <CDvbComm.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: getinfo PORT ADDRESS\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int address = std::atoi(argv[2]);
    CDvbComm link(port);
    if (!link.PortOk()) {
        std::fprintf(stderr, "cannot open %s\n", CComPort::DeviceNameFor(port).c_str());
        return 1;
    }
    RP_GETINFO info {};
    if (!link.GetInfo(address, &info)) {
        std::fprintf(stderr, "device %d did not answer\n", address);
        return 1;
    }
    const std::string name(reinterpret_cast<const char*>(info.m_Data), 32);
    std::printf("device \"%s\" at address %d\n", name.c_str(), info.m_Data[32]);
    return 0;
}
