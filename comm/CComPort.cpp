#include "CComPort.h"

#include "CMyTimer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t speedFor(unsigned long rate) {
    switch (rate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return 0;
    }
}

// A byte is ten bit times on an 8N1 line. The driver takes bytes as its queue drains; a full queue of a
// serial driver (4096 bytes) frees room at the line rate. A write gives up only when nothing at all was
// taken for twice the time that queue needs plus a margin: a live line at the set rate always gets there,
// a dead one (an unplugged adapter, a peer that reads nothing) cannot block the caller for long.
int stallTimeoutMs(unsigned long rate) {
    if (rate == 0) rate = 9600;
    constexpr long long kDriverQueue = 4096;
    return static_cast<int>((kDriverQueue * 10 * 1000 * 2 + static_cast<long long>(rate) - 1) / rate + 100);
}

std::string& systemDeviceFolder() {
    static std::string folder = "/dev";
    return folder;
}

// Nothing can come or go any more: the far end closed, the device vanished or the driver failed.
bool isLineError(int error) { return error != EAGAIN && error != EWOULDBLOCK && error != EINTR; }

bool hungUp(int fd) {
    pollfd p {fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace

void CComPort::SetSystemDeviceFolder(const std::string& folder) { systemDeviceFolder() = folder; }

std::string CComPort::DeviceNameFor(int port) {
    const std::string local = "COM" + std::to_string(port + 1);
    // lstat: a link that points nowhere still names this port.
    struct stat st {};
    if (::lstat(local.c_str(), &st) == 0) return local;
    return systemDeviceFolder() + "/ttyS" + std::to_string(port);
}

bool CComPort::lose() {
    m_LineLost = true;
    return false;
}

CComPort::CComPort(int port, unsigned long baudRate) : m_BaudRate(baudRate) {
    m_TxCrc = 0;
    m_RxCrc = 0;
    if (port < 0) return;
    const std::string path = DeviceNameFor(port);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_OpenError = path + ": " + std::strerror(errno);
        return;
    }
    if (!::isatty(fd)) {
        m_OpenError = path + ": " + std::strerror(ENOTTY);
        ::close(fd);
        return;
    }
    // Exclusive use: a second program (a second Ostrel) on the same port is refused.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        m_OpenError = path + ": " + std::strerror(errno);
        ::close(fd);
        return;
    }
    termios tio {};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY | PARMRK | IGNPAR);
        tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        // With O_NONBLOCK a read of an empty queue fails with EAGAIN, and 0 is left to mean end of file.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        if (const speed_t speed = speedFor(baudRate)) {
            ::cfsetispeed(&tio, speed);
            ::cfsetospeed(&tio, speed);
        }
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    m_hPort = fd;
    // Modem lines start dropped: the devices take a raised DTR as a reset request.
    setModemLine(TIOCM_DTR, false);
    setModemLine(TIOCM_RTS, false);
}

CComPort::~CComPort() {
    if (m_hPort >= 0) ::close(m_hPort);
    m_hPort = -1;
}

bool CComPort::PortOk() const { return m_hPort >= 0; }

void CComPort::setModemLine(int line, bool on) {
    if (m_hPort < 0) return;
    // A pseudo-terminal has no modem lines; the request then fails harmlessly.
    ::ioctl(m_hPort, on ? TIOCMBIS : TIOCMBIC, &line);
}

void CComPort::Rts(bool on) { setModemLine(TIOCM_RTS, on); }
void CComPort::Dtr(bool on) { setModemLine(TIOCM_DTR, on); }

void CComPort::Flush() {
    if (m_hPort >= 0) ::tcflush(m_hPort, TCIOFLUSH);
}

void CComPort::DiscardInput() {
    if (m_hPort >= 0) ::tcflush(m_hPort, TCIFLUSH);
}

bool CComPort::writeAll(const unsigned char* buf, int count) {
    const int stallMs = stallTimeoutMs(m_BaudRate);
    CMyTimer stall(stallMs);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_hPort, buf + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            stall = CMyTimer(stallMs);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && isLineError(errno)) return lose();
        const int left = stall.Remaining();
        if (left <= 0) return false;
        pollfd p {m_hPort, POLLOUT, 0};
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno != EINTR) return lose();
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return lose();
    }
    return true;
}

void CComPort::WriteByte(int value) {
    if (m_hPort < 0) return;
    // Counted even on a lost line: the sum is of the bytes meant to go out.
    const unsigned char b = static_cast<unsigned char>(value);
    m_TxCrc += value;
    writeAll(&b, 1);
}

void CComPort::WriteWord(int value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    WriteBuf(bytes, 2);
}

bool CComPort::WriteBuf(const unsigned char* buf, int count) {
    if (m_hPort < 0 || count < 0 || (count > 0 && !buf)) return false;
    for (int i = 0; i < count; ++i) m_TxCrc += buf[i];
    if (count == 0) return true;
    return !m_LineLost && writeAll(buf, count);
}

bool CComPort::WaitReadable(int timeoutMs) {
    if (m_hPort < 0 || m_LineLost) return false;
    const CMyTimer deadline(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd p {m_hPort, POLLIN, 0};
        const int r = ::poll(&p, 1, deadline.Remaining());
        if (r > 0) {
            // Bytes that came before a hang-up are still delivered; the read after them reports the loss.
            if (p.revents & POLLIN) return true;
            return lose();
        }
        if (r == 0) return false;
        if (errno != EINTR) return lose();
    }
}

bool CComPort::ReadBuf(unsigned char* buf, int count) {
    if (count <= 0) return count == 0;
    if (m_hPort < 0 || !buf || m_LineLost) return false;
    int done = 0;
    while (done < count) {
        // Ask for no more than is still wanted, so that nothing after this reply is taken from the line.
        const ssize_t n = ::read(m_hPort, buf + done, static_cast<size_t>(count - done));
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) m_RxCrc += buf[done + i];
            done += static_cast<int>(n);
            continue;
        }
        // End of file on a hung-up terminal is no "try again": no byte will ever come (and its poll keeps
        // saying "readable", so waiting again would spin). A 0 without a hang-up is waited out as usual.
        if (n == 0 && hungUp(m_hPort)) return lose();
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && isLineError(errno)) return lose();
        if (!WaitReadable(m_ByteTimeoutMs)) return false;
    }
    return true;
}

int CComPort::ReadByte() {
    unsigned char b = 0;
    return ReadBuf(&b, 1) ? b : -1;
}

int CComPort::ReadWord() {
    unsigned char bytes[2] = {0, 0};
    if (!ReadBuf(bytes, 2)) return -1;
    return bytes[0] | (bytes[1] << 8);
}

int CComPort::DrainUntilQuiet(int quietMs, int limitMs) {
    int dropped = 0;
    if (m_hPort < 0) return 0;
    const CMyTimer limit(limitMs);
    while (!m_LineLost && !limit.Elapse()) {
        if (!WaitReadable(std::min(quietMs, std::max(limit.Remaining(), 0)))) break;
        unsigned char buf[256];
        const ssize_t n = ::read(m_hPort, buf, sizeof buf);
        if (n > 0) {
            dropped += static_cast<int>(n);
        } else if (n == 0 ? hungUp(m_hPort) : (errno != EINTR && isLineError(errno))) {
            lose();
            break;
        }
    }
    return dropped;
}
