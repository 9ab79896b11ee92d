#pragma once
#include <string>
// A serial port opened by index, with running check sums for both directions and short time-outs.
//
// Index i opens the file "COM<i+1>" in the working directory when such an entry exists (the installer links it
// to the real device, tests link it to a pseudo-terminal), otherwise /dev/ttyS<i>. An entry that exists but
// leads nowhere is a port that does not open: falling back to the PC's own port would send frames there. The line is raw 8N1 without flow
// control; DTR and RTS start dropped. The rates 1200 .. 921600 bit/s are supported; any other rate leaves
// the line's speed as it was. A port that cannot be opened leaves an object on which every
// operation is harmless: writes send nothing, reads return -1 / false.

class CComPort {
public:
    CComPort(int port, unsigned long baudRate);
    ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    bool PortOk() const;
    // Why the port did not open: the path tried and the system's reason; empty when it opened.
    const std::string& OpenError() const { return m_OpenError; }

    void Rts(bool on);
    void Dtr(bool on);

    // Writes add every byte to the transmit sum, whether or not the line took it (the frame's check byte
    // must stay the sum of the bytes meant to go out). WriteBuf hands the whole buffer to the driver in one
    // call and returns whether all of it was accepted within the write time-out.
    void WriteByte(int value);
    void WriteWord(int value);
    bool WriteBuf(const unsigned char* buf, int count);

    // Each byte that does not arrive within the byte time-out (20 ms unless set) ends a read: -1 or false. A line that hung up or
    // failed (end of file, hang-up, I/O error) fails every read and write at once from then on.
    int ReadByte();
    int ReadWord();
    bool ReadBuf(unsigned char* buf, int count);

    // Waits up to timeoutMs for a byte without consuming it; true when one is ready, false at the time-out
    // or at once when the line is lost.
    bool WaitReadable(int timeoutMs);

    // The far end hung up, the adapter went away or the driver reported an error: nothing more will come
    // through this object. Only opening the port anew can bring the line back.
    bool LineLost() const { return m_LineLost; }

    // The path this object tries to open ("COM1" or "/dev/ttyS0").
    static std::string DeviceNameFor(int port);
    // Where the system's own serial devices are looked for ("/dev"); tests point it at a folder of their own.
    static void SetSystemDeviceFolder(const std::string& folder);

    static constexpr int kByteTimeoutMs = 20;
    // The longest gap allowed between two bytes of one reply. USB adapters deliver in bursts and need more
    // than the default.
    void SetByteTimeoutMs(int ms) { m_ByteTimeoutMs = ms > 0 ? ms : kByteTimeoutMs; }
    int ByteTimeoutMs() const { return m_ByteTimeoutMs; }

    // Reads and throws away whatever comes until the line has been quiet for quietMs (or limitMs passed):
    // a reply that comes after its caller gave up must never be read as the reply to a later request.
    // Returns how many bytes were thrown away.
    int DrainUntilQuiet(int quietMs, int limitMs);

protected:
    void Flush();
    // Discards what has been received and not read yet.
    void DiscardInput();
    void StartTxCrc() { m_TxCrc = 0; }
    int GetTxCrc() const { return m_TxCrc & 0xFF; }
    void StartRxCrc() { m_RxCrc = 0; }
    int GetRxCrc() const { return m_RxCrc & 0xFF; }

    int m_hPort = -1;
    int m_TxCrc = 0;
    int m_RxCrc = 0;

private:
    bool writeAll(const unsigned char* buf, int count);
    bool lose();
    void setModemLine(int line, bool on);
    unsigned long m_BaudRate = 0;
    bool m_LineLost = false;
    int m_ByteTimeoutMs = kByteTimeoutMs;
    std::string m_OpenError;
};
