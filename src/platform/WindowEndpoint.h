// Window endpoints: how windows of different processes of the same user address each other.
//
// A window that other programs may reach registers an endpoint: a Unix-domain socket in a private
// folder (mode 0700) with a 32-bit handle, listed in an index under its class name. A request
// carries a message number, the sender's handle (the message's first parameter), a data kind and
// bytes; the answer is one 32-bit result. Sends wait a bounded time. docs/endpoint-protocol.md
// describes the bytes on the wire.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace ostra {

using WindowHandle = uint32_t;

constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_OSTRA_CLOSE = 0x1401; // WM_USER + 0x1001: closes the main window

// One message as the receiver sees it.
struct EndpointMessage {
    uint32_t Msg = 0;
    uint32_t WParam = 0;   // by convention the sender's window handle
    uint32_t DataKind = 0; // dwData of a WM_COPYDATA
    QByteArray Data;
};

// ---- wire format (pure functions, also used by the fuzz target) ----

constexpr uint32_t kEndpointRequestMagic = 0x5045534F; // "OSEP" in file order
constexpr uint32_t kEndpointAnswerMagic = 0x4145534F;  // "OSEA"
constexpr uint32_t kEndpointVersion = 1;
constexpr int kEndpointHeaderSize = 24;
constexpr int kEndpointAnswerSize = 8;
constexpr uint32_t kEndpointMaxData = 64 * 1024;

QByteArray EncodeEndpointRequest(const EndpointMessage &m);
// Reads the fixed header; returns the data length the request announces, or nothing when the
// header is not one of ours (wrong magic or version, data longer than kEndpointMaxData).
std::optional<uint32_t> DecodeEndpointHeader(const QByteArray &header, EndpointMessage &out);
// A whole request (header and data); nothing when malformed or when bytes are missing or extra.
std::optional<EndpointMessage> DecodeEndpointRequest(const QByteArray &bytes);
QByteArray EncodeEndpointAnswer(int32_t result);
std::optional<int32_t> DecodeEndpointAnswer(const QByteArray &bytes);

// ---- the private folder ----

// "$XDG_RUNTIME_DIR/ostra-endpoints/" when that folder is usable, else a folder
// "/tmp/ostra-<uid>-XXXXXX/" with a random suffix, named in "$XDG_CACHE_HOME/ostra/endpoint-folder"
// (a file of the user's own), so another user cannot take the name first.
// Created with mode 0700; a folder that is not ours or open to others is refused (empty result).
// Read from the environment on every call, so a test may point it elsewhere.
QString EndpointFolder();

// ---- addressing ----

// The most recently registered live endpoint of the class, or 0 (FindWindow).
WindowHandle FindWindowByClass(const QString &className);
// True when an endpoint with this handle accepts connections (IsWindow).
bool IsWindow(WindowHandle handle);

// Sends one message and waits at most timeoutMs for the answer (SendMessage with a bound).
// Nothing when the target is gone, does not answer in time or answers malformed. While the
// calling thread waits, requests to endpoints owned by that thread are served, so two windows
// that send to each other at the same moment do not wait for each other's timeout.
std::optional<int32_t> SendWindowMessage(WindowHandle target, uint32_t msg, uint32_t wparam,
                                         uint32_t dataKind, const QByteArray &data,
                                         int timeoutMs);

// ---- receiving ----

// The receiving side of one window. Lives on the thread that created it; requests are handled
// there, one at a time, in the order they arrive whole. Bytes are gathered without ever waiting
// for a peer: a connection that stalls only holds one of a bounded number of slots until its
// deadline, and the window thread goes on meanwhile.
class TWindowEndpoint : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<int32_t(const EndpointMessage &)>;

    explicit TWindowEndpoint(QObject *parent = nullptr);
    ~TWindowEndpoint() override;

    // Creates the socket and lists it under className; false when the folder is unusable.
    bool Register(const QString &className, Handler handler);
    void Unregister();
    WindowHandle Handle() const { return handle_; }
    int ListenFd() const { return listenFd_; }
    bool Serving() const { return serving_; } // inside the handler now

    // Accepts waiting connections, reads what their peers have sent so far, and answers every
    // request that is complete; never waits. Returns how many requests were handled.
    int ServePending();
    // Connections accepted whose request is not complete yet (for tests and the wait in
    // SendWindowMessage, which also watches them).
    std::vector<int> PendingFds() const;

    // Bounds on what peers can make us hold.
    static constexpr int kMaxPendingConnections = 32;
    static constexpr int kRequestDeadlineMs = 2000;

private:
    struct TPendingRequest;
    void AcceptWaiting();
    void ReadPending();
    int AnswerComplete();
    void DropExpired();
    void Drop(size_t index);
    void Answer(int fd, const EndpointMessage &m);

    int listenFd_ = -1;
    WindowHandle handle_ = 0;
    QString socketPath_;
    QString indexPath_;
    Handler handler_;
    QSocketNotifier *notifier_ = nullptr;
    QTimer *expiry_ = nullptr;
    std::vector<std::unique_ptr<TPendingRequest>> pending_;
    bool serving_ = false;
};

} // namespace ostra
