// Window endpoints inside one process: finding, sending, answering, and what happens to stale,
// silent or misbehaving peers.
#include "platform/WindowEndpoint.h"

#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ostra;

namespace {

// Fixture giving every test its own runtime folder: SetUp points XDG_RUNTIME_DIR at a fresh
// temporary folder, so EndpointFolder() and every socket a test makes land there, and TearDown
// puts the saved value back.
class WindowEndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.Path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved_); }

    // A socket that listens at a handle's address but never accepts or answers.
    int ListenRaw(WindowHandle h)
    {
        // The name "w" plus the handle in decimal is the socket address the tests also look for,
        // e.g. handle 4242 gives "<folder>w4242".
        const QByteArray path = (EndpointFolder() + QStringLiteral("w%1").arg(h)).toUtf8();
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // No terminating NUL is copied; the zeroed addr supplies it, so the path must be shorter
        // than sun_path.
        std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        // The backlog lets connect() succeed although nothing ever accepts, which is what makes
        // such a socket look alive.
        EXPECT_EQ(::listen(fd, 4), 0);
        return fd;
    }

    // As a member, the folder exists through TearDown and is removed only after the variable has
    // been restored.
    test::TempFolder runtime_;
    QByteArray saved_;
};

} // namespace

TEST_F(WindowEndpointTest, RegisteredWindowIsFoundAndAnswers)
{
    TWindowEndpoint endpoint;
    EndpointMessage seen;
    // The handler keeps what it got and answers DataKind * 1000 plus the data length, so one
    // number shows that both arrived.
    ASSERT_TRUE(endpoint.Register(QStringLiteral("Test.Class"), [&](const EndpointMessage &m) {
        seen = m;
        return static_cast<int32_t>(m.DataKind * 1000 + m.Data.size());
    }));
    const WindowHandle h = endpoint.Handle();
    EXPECT_NE(h, 0u);
    EXPECT_EQ(FindWindowByClass(QStringLiteral("Test.Class")), h);
    EXPECT_EQ(FindWindowByClass(QStringLiteral("Other")), 0u);
    EXPECT_TRUE(IsWindow(h));

    // The folder is private.
    struct stat st {};
    ASSERT_EQ(::stat(EndpointFolder().toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Sent from the thread that owns the endpoint: served while the sender waits.
    const auto answer = SendWindowMessage(h, WM_COPYDATA, 77, 2, QByteArray(1048, 'x'), 2000);
    ASSERT_TRUE(answer);
    // With DataKind 2 and 1048 bytes the answer is 2 * 1000 + 1048 = 3048.
    EXPECT_EQ(*answer, 2000 + 1048);
    EXPECT_EQ(seen.Msg, WM_COPYDATA);
    EXPECT_EQ(seen.WParam, 77u);
    EXPECT_EQ(seen.Data, QByteArray(1048, 'x'));

    // A message without data.
    EXPECT_EQ(SendWindowMessage(h, WM_OSTRA_CLOSE, 0, 0, {}, 2000), 0);
    EXPECT_EQ(seen.Msg, WM_OSTRA_CLOSE);

    // After Unregister the handle is no longer a window, the class finds nothing and a send fails
    // within its 500 ms timeout; handle 0 is never a window.
    endpoint.Unregister();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(FindWindowByClass(QStringLiteral("Test.Class")), 0u);
    EXPECT_FALSE(SendWindowMessage(h, WM_COPYDATA, 0, 1, {}, 500));
    EXPECT_FALSE(IsWindow(0));
}

TEST_F(WindowEndpointTest, NewestLiveWindowWinsAndStaleOnesAreCleared)
{
    const QString cls = QStringLiteral("Viewer Class/图"); // escaped into a safe folder name
    TWindowEndpoint first, second;
    ASSERT_TRUE(first.Register(cls, [](const EndpointMessage &) { return 1; }));
    ASSERT_TRUE(second.Register(cls, [](const EndpointMessage &) { return 2; }));
    // Of two live windows of one class the one registered later is returned; once it unregisters,
    // lookup falls back to the earlier one.
    EXPECT_EQ(FindWindowByClass(cls), second.Handle());
    second.Unregister();
    EXPECT_EQ(FindWindowByClass(cls), first.Handle());

    // A window that died without unregistering: its socket and index entry are left behind,
    // with the newest stamp.
    const QString folder = EndpointFolder();
    // Both registrations used one class, so exactly one "class-" folder exists; its entries are
    // named by handle.
    const QStringList classFolders = QDir(folder).entryList({QStringLiteral("class-*")}, QDir::Dirs);
    ASSERT_EQ(classFolders.size(), 1);
    const QString entry = folder + classFolders.first() + QStringLiteral("/123456");
    ::close(ListenRaw(123456));
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("99999999999999999999");
    f.close();
    // The lookup would prefer this entry, so it has to notice the peer is dead, pass on to the
    // first window, and remove both the entry and the leftover socket file.
    EXPECT_FALSE(IsWindow(123456));
    EXPECT_EQ(FindWindowByClass(cls), first.Handle());
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("w123456")));
}

TEST_F(WindowEndpointTest, SilentPeerTimesOut)
{
    // Nothing ever accepts on this socket, yet connect() succeeds into the backlog.
    const int fd = ListenRaw(4242);
    EXPECT_TRUE(IsWindow(4242)); // it listens, so it counts as a window
    QElapsedTimer t;
    t.start();
    // With a 300 ms timeout the send must give up no earlier than about the timeout (250 ms allows
    // for timer slack) and well before 3 s.
    EXPECT_FALSE(SendWindowMessage(4242, WM_COPYDATA, 0, 1, QByteArray(10, 'a'), 300));
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 3000);
    ::close(fd);
}

TEST_F(WindowEndpointTest, MalformedRequestsGetNoAnswerAndDoNotStopTheEndpoint)
{
    TWindowEndpoint endpoint;
    int calls = 0;
    // The handler counts its calls and answers the count, so the final valid send gets 1 only if
    // none of the bad requests reached it.
    ASSERT_TRUE(endpoint.Register(QStringLiteral("C"), [&](const EndpointMessage &) { return ++calls; }));
    const QByteArray path = (EndpointFolder() + QStringLiteral("w%1").arg(endpoint.Handle())).toUtf8();

    // Fields in the order Msg, WParam, DataKind, Data, as in the wire test below.
    EndpointMessage big{WM_COPYDATA, 0, 1, {}};
    QByteArray oversized = EncodeEndpointRequest(big);
    oversized[20] = '\xFF'; // announces 4 GB of data
    oversized[21] = '\xFF';
    oversized[22] = '\xFF';
    oversized[23] = '\x7F';
    // Three rejects: bytes that are not a request at all, a header whose announced data size is
    // out of range, and a valid request cut to its first 10 bytes.
    const QByteArray bad[] = {QByteArray("GET / HTTP/1.0\r\n\r\n......"), oversized,
                              EncodeEndpointRequest(big).left(10)};
    for (const QByteArray &bytes : bad) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
        ::shutdown(fd, SHUT_WR);
        // With the write side shut the endpoint sees end of input; ServePending() handles the
        // connection on this thread, so the read below finds it already closed.
        endpoint.ServePending();
        char buf[16];
        EXPECT_EQ(::read(fd, buf, sizeof buf), 0); // closed without an answer
        ::close(fd);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(SendWindowMessage(endpoint.Handle(), WM_COPYDATA, 0, 1, {}, 2000), 1);
}

TEST_F(WindowEndpointTest, FolderOpenToOthersIsClosedAndALinkIsRefused)
{
    const QByteArray folder = runtime_.Path().toUtf8() + "/ostra-endpoints";
    // A folder made in advance with group and world access at the path EndpointFolder() would
    // choose.
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    // It is still used, with a trailing "/", but its mode is narrowed to 0700.
    EXPECT_EQ(EndpointFolder(), QString::fromUtf8(folder) + QStringLiteral("/"));
    struct stat st {};
    ASSERT_EQ(::stat(folder.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_EQ(::rmdir(folder.constData()), 0);
    test::TempFolder elsewhere;
    // The same path as a symbolic link to another folder is not followed; the fallback under /tmp,
    // named with the effective user id and a suffix, is used instead.
    ASSERT_EQ(::symlink(elsewhere.Path().toUtf8().constData(), folder.constData()), 0);
    const QString used = EndpointFolder();
    EXPECT_FALSE(used.startsWith(QString::fromUtf8(folder)));
    EXPECT_TRUE(used.startsWith(QStringLiteral("/tmp/ostra-%1-").arg(::geteuid()))) << used.toStdString();
}

TEST_F(WindowEndpointTest, WithoutARuntimeFolderTheFolderCannotBeTakenFirst)
{
    test::TempFolder cache;
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    // With no runtime folder set, the folder goes under /tmp and its path is recorded in the cache
    // folder, here a temporary one.
    qputenv("XDG_CACHE_HOME", cache.Path().toUtf8());
    qunsetenv("XDG_RUNTIME_DIR");
    // What another user could create in advance: the old fixed name.
    const QString fixed = QStringLiteral("/tmp/ostra-%1/").arg(::geteuid());

    const QString first = EndpointFolder();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, fixed);
    // The folder has the user's prefix plus a suffix, never the fixed name.
    EXPECT_TRUE(first.startsWith(QStringLiteral("/tmp/ostra-%1-").arg(::geteuid())));
    EXPECT_EQ(EndpointFolder(), first); // every process of the user finds the same one
    const QString record = cache.File(QStringLiteral("ostra/endpoint-folder"));
    // The record holds the path without the trailing "/" and may end in a newline, hence trimmed()
    // before the "/" is added.
    EXPECT_EQ(QString::fromUtf8(test::ReadAll(record)).trimmed() + QStringLiteral("/"), first);

    // A recorded folder that now belongs to someone else, or a record naming a folder elsewhere,
    // is replaced by a new one.
    const QByteArray firstPath = first.toUtf8().chopped(1);
    // Only root can give the folder another owner; EndpointFolder() must then refuse the recorded
    // folder and make a new one, which is removed again.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(firstPath.constData(), 65534, 65534), 0);
        const QString second = EndpointFolder();
        EXPECT_NE(second, first);
        EXPECT_TRUE(second.startsWith(QStringLiteral("/tmp/ostra-%1-").arg(::geteuid())));
        ::rmdir(second.toUtf8().chopped(1).constData());
    }
    // Points the record at the cache folder, which is not of the /tmp form, so EndpointFolder()
    // must ignore it and create a fresh /tmp folder.
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cache.Path().toUtf8() + "\n");
    f.close();
    const QString third = EndpointFolder();
    EXPECT_TRUE(third.startsWith(QStringLiteral("/tmp/ostra-%1-").arg(::geteuid())));
    ::rmdir(third.toUtf8().chopped(1).constData());
    ::rmdir(firstPath.constData());
    // Restores the cache variable; XDG_RUNTIME_DIR is put back by TearDown.
    qputenv("XDG_CACHE_HOME", savedCache);
}

TEST_F(WindowEndpointTest, RequestsFromOtherThreadsWaitWhileAHandlerRunsANestedLoop)
{
    TWindowEndpoint endpoint;
    std::vector<uint32_t> order;
    int depth = 0, deepest = 0;
    // The handler tracks nesting depth and, for DataKind 1, runs a 300 ms nested event loop,
    // during which the second request arrives.
    ASSERT_TRUE(endpoint.Register(QStringLiteral("C"), [&](const EndpointMessage &m) {
        deepest = std::max(deepest, ++depth);
        order.push_back(m.DataKind);
        if (m.DataKind == 1) { // a message box would do this
            QEventLoop nested;
            QTimer::singleShot(300, &nested, &QEventLoop::quit);
            nested.exec();
        }
        --depth;
        return static_cast<int32_t>(m.DataKind + 100);
    }));
    const WindowHandle h = endpoint.Handle();
    std::atomic<int> a1{-1}, a2{-1};
    // The first sender starts 100 ms ahead so its request is inside the nested loop when the
    // second one comes; value_or(-2) turns a failed send into a negative value, which also ends
    // the wait below.
    std::thread first([&] { a1 = SendWindowMessage(h, WM_COPYDATA, 0, 1, {}, 5000).value_or(-2); });
    QThread::msleep(100);
    std::thread second([&] { a2 = SendWindowMessage(h, WM_COPYDATA, 0, 2, {}, 5000).value_or(-2); });
    QElapsedTimer t;
    t.start();
    while ((a1 < 0 || a2 < 0) && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The main thread, which owns the endpoint, pumps events until both answers are in or 5 s
    // pass, then joins.
    first.join();
    second.join();
    // Answers are DataKind + 100; order {1, 2} and depth 1 show the second request waited for the
    // first handler to return instead of being served inside its nested loop.
    EXPECT_EQ(a1, 101);
    EXPECT_EQ(a2, 102);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(deepest, 1); // never re-entered
}

TEST_F(WindowEndpointTest, StalledPeersNeitherBlockTheWindowNorPileUp)
{
    TWindowEndpoint endpoint;
    ASSERT_TRUE(endpoint.Register(QStringLiteral("C"), [](const EndpointMessage &m) { return static_cast<int32_t>(m.DataKind); }));
    const QByteArray path = (EndpointFolder() + QStringLiteral("w%1").arg(endpoint.Handle())).toUtf8();
    auto connectRaw = [&] {
        // Non-blocking: a full backlog must not hang the test, the window thread accepts.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
        // Up to 100 attempts; each EAGAIN means the backlog is full, and processing events lets
        // the window thread accept and make room.
        for (int tries = 0; ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 && tries < 100; ++tries) {
            EXPECT_EQ(errno, EAGAIN);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return fd;
    };
    // Sixteen peers that send part of a header, or nothing, and then stall.
    std::vector<int> stalled;
    // Odd-numbered peers i send the first i bytes of this, so peer 1 sends 1 byte and peer 15
    // sends 15; even-numbered ones send nothing.
    const QByteArray partial = EncodeEndpointRequest({WM_COPYDATA, 0, 1, QByteArray(100, 'x')}).left(30);
    for (int i = 0; i < 16; ++i) {
        stalled.push_back(connectRaw());
        if (i % 2) ASSERT_EQ(::write(stalled.back(), partial.constData(), static_cast<size_t>(i)), i);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // A request sent now is answered while they stall.
    std::atomic<int> answer{-1};
    std::atomic<qint64> took{-1};
    std::thread sender([&] {
        QElapsedTimer t;
        t.start();
        // DataKind 7 with 3000 bytes of data is answered with 7; the 10 s timeout leaves the time
        // checks below to fail rather than the send.
        answer = SendWindowMessage(endpoint.Handle(), WM_COPYDATA, 0, 7, QByteArray(3000, 'a'), 10000).value_or(-2);
        took = t.elapsed();
    });
    QElapsedTimer loop;
    loop.start();
    // The window thread never spends long in one step.
    qint64 longestStep = 0;
    // Each event-processing step is timed; a step that waited on a stalled peer would show up in
    // longestStep.
    while (answer < 0 && loop.elapsed() < 10000) {
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        longestStep = std::max(longestStep, step.elapsed());
        QThread::msleep(1);
    }
    sender.join();
    EXPECT_EQ(answer, 7);
    EXPECT_LT(took, 1000); // 16 x 2 s when requests were read with a wait
    EXPECT_LT(longestStep, 100);

    // Past their deadline the stalled peers are closed without an answer.
    loop.restart();
    while (loop.elapsed() < TWindowEndpoint::kRequestDeadlineMs + 800) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // After kRequestDeadlineMs plus 800 ms of event processing no connection is pending any more.
    EXPECT_TRUE(endpoint.PendingFds().empty());
    for (int fd : stalled) {
        char buf[8];
        // recv returning 0 without waiting means the endpoint closed the connection; an open,
        // unanswered socket would give -1 with EAGAIN instead.
        EXPECT_EQ(::recv(fd, buf, sizeof buf, MSG_DONTWAIT), 0);
        ::close(fd);
    }
    stalled.clear();

    // More peers than the endpoint holds: the extra ones are closed at once.
    for (int i = 0; i < TWindowEndpoint::kMaxPendingConnections + 4; ++i) stalled.push_back(connectRaw());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    endpoint.ServePending();
    // The endpoint keeps exactly kMaxPendingConnections; the four beyond that are closed once
    // accepted.
    EXPECT_EQ(static_cast<int>(endpoint.PendingFds().size()), TWindowEndpoint::kMaxPendingConnections);
    for (int fd : stalled) ::close(fd);
}

TEST(EndpointWire, RequestRoundTripAndRejects)
{
    const EndpointMessage m{WM_COPYDATA, 5, 2, QByteArray("abc")};
    const QByteArray bytes = EncodeEndpointRequest(m);
    // A request is a fixed header plus its data, here 3 bytes.
    ASSERT_EQ(bytes.size(), kEndpointHeaderSize + 3);
    const auto back = DecodeEndpointRequest(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Msg, m.Msg);
    EXPECT_EQ(back->WParam, 5u);
    EXPECT_EQ(back->DataKind, 2u);
    EXPECT_EQ(back->Data, m.Data);
    // Decoding needs the exact length: one byte short or one extra both fail.
    EXPECT_FALSE(DecodeEndpointRequest(bytes.left(bytes.size() - 1)));
    EXPECT_FALSE(DecodeEndpointRequest(bytes + 'x'));
    QByteArray otherVersion = bytes;
    // Byte 4 changed to 2 makes the request undecodable.
    otherVersion[4] = 2;
    EXPECT_FALSE(DecodeEndpointRequest(otherVersion));

    EXPECT_EQ(DecodeEndpointAnswer(EncodeEndpointAnswer(-7)), -7);
    // A negative answer survives the round trip; an answer cut to 7 bytes decodes to nothing.
    EXPECT_FALSE(DecodeEndpointAnswer(EncodeEndpointAnswer(1).left(7)));
}
