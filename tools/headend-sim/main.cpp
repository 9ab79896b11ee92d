// headend-sim: plays a head-end on a pseudo-terminal so that the task server can be tried without hardware.
#include "HeadendSimulator.h"
#include "SlotTableFile.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Set from the signal handler and polled by the main loop, which rechecks it at least every 200
// ms; it is atomic so the write in the handler is seen by the loop.
std::atomic<bool> g_stop {false};
void onSignal(int) { g_stop = true; }

const char* kHelp = R"(Usage: headend-sim [options]

Plays a DVB head-end on a pseudo-terminal. The terminal is linked as COM<n> in the chosen
directory; start the task server in that directory with port n-1 in ostrel.conf and it talks
to the simulator as it would to the device. Stop with Ctrl+C; the state is then printed as JSON.

Options:
  -d, --dir DIR          directory in which to create the COM<n> link (default: current directory)
  -p, --port N           name the link COM<N> (default 1, that is port index 0)
  -a, --address A        add a device with address A (1..253); repeat for several devices.
                         Without this option one device with address 1 is played.
  -r, --behind R         the device added last is reached only through the relay device R
      --boot             the device added last starts in boot mode, as right after a reset
      --page-size N      flash page size in bytes of the device added last (default 128)
      --pages N          number of flash pages (default 32)
      --eeprom N         EEPROM size in bytes (default 256)
      --slots FILE       the device added last starts with this slot table (one line per slot:
                         slot record balance and 62 words; see SlotTableFile.h)
      --paced            send bytes at the real 38,400 bit/s
  -m, --misbehave WHAT   none, zero (status replies carry 0), late, corrupt (wrong check byte),
                         silent (no replies), length0 (a reply of the single byte 0), split (reply
                         bytes apart by the split gap), garbage (stray bytes after each reply),
                         stray (a stray byte at once, the reply after the stray delay), twice (each
                         reply sent twice, 3 ms apart) or verylate (replies after the very late delay)
      --times N          misbehave for the next N replies only (default: until stopped)
      --late-ms MS       delay of late replies (default 2500)
      --very-late-ms MS  delay of very late replies (default 4000)
      --stray-ms MS      delay of the reply after its stray byte (default 1500)
      --split-ms MS      gap between the bytes of split replies, and before garbage (default 60)
      --babble MS        three stray bytes on the line every MS milliseconds, whatever is asked
  -s, --state FILE       keep FILE up to date with the state as JSON
  -v, --verbose          print every frame received
  -h, --help             show this help
)";

// The whole text must be a decimal number within min..max: "12x" fails because end stops at 'x',
// "" fails because end equals text, and an out-of-range long sets errno. On failure out is left
// unchanged.
bool parseInt(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno || !end || *end || end == text || v < min || v > max) return false;
    out = v;
    return true;
}

// Matching is exact and case-sensitive, so "Late" is rejected; out is written only on a match.
bool parseMisbehaviour(const std::string& text, headend::Misbehaviour& out) {
    using headend::Misbehaviour;
    const std::pair<const char*, Misbehaviour> names[] = {
        {"none", Misbehaviour::None},       {"zero", Misbehaviour::AnswerZero},
        {"late", Misbehaviour::AnswerLate}, {"corrupt", Misbehaviour::CorruptCheck},
        {"silent", Misbehaviour::Silent},   {"length0", Misbehaviour::LengthZero},
        {"split", Misbehaviour::AnswerSplit}, {"garbage", Misbehaviour::GarbageAfter},
        {"stray", Misbehaviour::StrayFirst},  {"twice", Misbehaviour::AnswerTwice},
        {"verylate", Misbehaviour::AnswerVeryLate}};
    for (const auto& [name, value] : names)
        if (text == name) {
            out = value;
            return true;
        }
    return false;
}

// Writes to FILE.tmp and then renames it over FILE, so a reader sees either the old state or the
// complete new one. If the write fails, the old FILE is kept and the .tmp is left behind.
void writeState(const headend::Simulator& sim, const std::string& file) {
    const std::string tmp = file + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << sim.stateJson() << '\n';
        if (!out) return;
    }
    std::rename(tmp.c_str(), file.c_str());
}

// Each byte becomes two upper-case hex digits and a space, which is 3 characters plus the
// terminator in b[4]. The final space is dropped, so {0x01, 0xAB} gives "01 AB" and an empty
// vector gives "".
std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    headend::Simulator::Options options;
    // The device list is built only from the command line; if no device is given, one default
    // device is added after parsing.
    options.devices.clear();
    headend::Misbehaviour misbehaviour = headend::Misbehaviour::None;
    // times stays -1 when --times is absent and is passed on as is. babbleMs stays 0 when --babble
    // is absent. All three are long because value() writes a long.
    long times = -1, lateMs = 2500, babbleMs = 0;
    std::string stateFile;
    bool verbose = false;

    auto fail = [](const std::string& message) {
        std::cerr << "headend-sim: " << message << "\nTry 'headend-sim --help'.\n";
        return 2;
    };
    // Per-device options apply to the device added last, and a first default device is created if
    // there is none yet. For example, "--boot -a 2" starts a default device in boot mode and then
    // adds device 2 as a second device.
    auto lastDevice = [&]() -> headend::DeviceConfig& {
        if (options.devices.empty()) options.devices.emplace_back();
        return options.devices.back();
    };

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing i, so the outer loop skips it. If no argument
        // follows, it returns false without advancing, and each caller reports that through
        // fail().
        auto value = [&](long min, long max, long& out) {
            if (i + 1 >= argc) return false;
            return parseInt(argv[++i], min, max, out);
        };
        long v = 0;
        if (arg == "-h" || arg == "--help") {
            std::cout << kHelp;
            return 0;
        } else if (arg == "-d" || arg == "--dir") {
            if (i + 1 >= argc) return fail(arg + " needs a directory");
            options.directory = argv[++i];
        } else if (arg == "-p" || arg == "--port") {
            if (!value(1, 256, v)) return fail(arg + " needs a number from 1 to 256");
            options.comNumber = static_cast<int>(v);
        } else if (arg == "-a" || arg == "--address") {
            if (!value(1, 253, v)) return fail(arg + " needs an address from 1 to 253");
            // Each -a adds a new default device and sets only its address; the options that follow
            // it then apply to this device.
            options.devices.emplace_back().address = static_cast<std::uint8_t>(v);
        } else if (arg == "-r" || arg == "--behind") {
            if (!value(1, 253, v)) return fail(arg + " needs an address from 1 to 253");
            lastDevice().relayAddress = static_cast<int>(v);
        } else if (arg == "--boot") {
            lastDevice().startInBootMode = true;
        } else if (arg == "--page-size") {
            if (!value(1, 452, v)) return fail(arg + " needs a size from 1 to 452");
            lastDevice().flashPageSize = static_cast<std::uint16_t>(v);
        } else if (arg == "--pages") {
            if (!value(1, 4096, v)) return fail(arg + " needs a count from 1 to 4096");
            lastDevice().flashPages = static_cast<std::uint16_t>(v);
        } else if (arg == "--eeprom") {
            if (!value(1, 65535, v)) return fail(arg + " needs a size from 1 to 65535");
            lastDevice().eepromSize = static_cast<std::uint16_t>(v);
        } else if (arg == "--slots") {
            if (i + 1 >= argc) return fail(arg + " needs a file name");
            std::ifstream table(argv[++i]);
            std::string error;
            if (!table) return fail(std::string("cannot read the slot table ") + argv[i]);
            // readSlotTable fills the chosen device's initial slots; its error message already
            // names the line, so it is passed to fail() unchanged.
            if (!headend::readSlotTable(table, lastDevice(), &error)) return fail(error);
        } else if (arg == "--paced") {
            options.paced = true;
        } else if (arg == "-m" || arg == "--misbehave") {
            // The name is consumed in the condition itself, through ++i, before it is parsed.
            if (i + 1 >= argc || !parseMisbehaviour(argv[++i], misbehaviour))
                return fail(arg + " needs one of none, zero, late, corrupt, silent, length0, split, garbage, stray, "
                                  "twice, verylate");
        } else if (arg == "--times") {
            // Written directly into times; 1 is the minimum, so --times cannot give -1.
            if (!value(1, 1000000, times)) return fail(arg + " needs a positive number");
        } else if (arg == "--late-ms") {
            if (!value(0, 600000, lateMs)) return fail(arg + " needs milliseconds from 0 to 600000");
        } else if (arg == "--very-late-ms") {
            if (!value(0, 600000, v)) return fail(arg + " needs milliseconds from 0 to 600000");
            options.veryLateDelayMs = static_cast<int>(v);
        } else if (arg == "--stray-ms") {
            if (!value(0, 600000, v)) return fail(arg + " needs milliseconds from 0 to 600000");
            options.strayAnswerMs = static_cast<int>(v);
        } else if (arg == "--babble") {
            if (!value(1, 600000, babbleMs)) return fail(arg + " needs milliseconds from 1 to 600000");
        } else if (arg == "--split-ms") {
            if (!value(0, 60000, v)) return fail(arg + " needs milliseconds from 0 to 60000");
            options.splitGapMs = static_cast<int>(v);
        } else if (arg == "-s" || arg == "--state") {
            if (i + 1 >= argc) return fail(arg + " needs a file name");
            stateFile = argv[++i];
        } else if (arg == "-v" || arg == "--verbose") {
            verbose = true;
        } else {
            return fail("unknown option " + arg);
        }
    }
    // Covers a command line with no -a and no per-device option.
    if (options.devices.empty()) options.devices.emplace_back();
    // The late delay is set here rather than in the loop because it is read into a long and then
    // narrowed to int.
    options.lateDelayMs = static_cast<int>(lateMs);

    headend::Simulator sim(options);
    std::string error;
    if (!sim.start(&error)) {
        std::cerr << "headend-sim: " << error << '\n';
        return 1;
    }
    // Misbehaviour and babble are set only after start succeeds. With times still -1, the
    // misbehaviour is passed with no reply count.
    sim.setMisbehaviour(misbehaviour, static_cast<int>(times));
    sim.setBabble(static_cast<int>(babbleMs));
    // Handlers are installed only after the start, so an interrupt during start still ends the
    // process the default way.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    std::cout << "headend-sim: " << sim.linkPath().string() << " -> " << sim.terminalPath() << " (port index "
              << sim.portIndex() << "), devices:";
    for (const auto& dev : options.devices) {
        std::cout << ' ' << int(dev.address);
        if (dev.relayAddress >= 0) std::cout << " (behind " << dev.relayAddress << ')';
    }
    std::cout << (options.paced ? ", paced at 38400 bit/s" : "") << std::endl;

    // shown counts the frames already handled, so each pass prints and reacts only to frames from
    // index shown onwards.
    std::size_t shown = 0;
    // Writes the state once before any frame arrives, so the file exists from the start.
    if (!stateFile.empty()) writeState(sim, stateFile);
    while (!g_stop) {
        // The loop asks for one frame more than it has seen and waits at most 200 ms. It then
        // compares the frame count itself, so the result is the same whether the wait ended on a
        // frame or on time.
        sim.waitForFrames(shown + 1, 200);
        const auto frames = sim.received();
        // With no new frames there is nothing to print or save, and g_stop is checked again.
        if (frames.size() == shown) continue;
        // Putting verbose in the loop condition means nothing is printed without -v, yet shown
        // still advances below.
        for (std::size_t i = shown; verbose && i < frames.size(); ++i) {
            const auto& f = frames[i];
            std::cout << "frame to " << int(f.address) << " command " << int(f.command) << ", "
                      << f.payload.size() << " payload bytes" << (f.checkOk ? "" : ", BAD CHECK BYTE") << ": "
                      << hex(f.raw) << std::endl;
        }
        shown = frames.size();
        // The state file is rewritten only after new frames arrive, not on every timeout.
        if (!stateFile.empty()) writeState(sim, stateFile);
    }
    // After the stop, the state is written to the file and printed one last time, so both show the
    // final state.
    sim.stop();
    if (!stateFile.empty()) writeState(sim, stateFile);
    std::cout << sim.stateJson() << std::endl;
    return 0;
}
