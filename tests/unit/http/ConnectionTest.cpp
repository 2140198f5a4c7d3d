/*
 * Tests Connection against a connected socket pair. ReadLine collects received bytes in
 * InputBuffer until it finds a terminator and leaves the rest for later reads. ReadBodyInto first
 * uses those buffered bytes, then receives more. Timeouts set LastReadTimedOut instead of
 * throwing, while a peer close throws ConnectionClosedGracefully. Writes go straight out unless
 * BeginBufferedWrite has started buffering, which lasts until EndBufferedWrite.
 */
#include "http/Connection.h"

#include <gtest/gtest.h>

#include <thread>

#include "http/Error.h"
#include "support/ConnectionPair.h"

namespace tolvex::http {
namespace {

using testing::ConnectionPair;

TEST(Connection, LineEndsAreCutAsReceived) {
    struct Case {
        const char* sent;
        const char* line;
    };
    // Only the final LF and one CR just before it are cut, so "abc\r\r\n" keeps one CR.
    const Case cases[] = {
        {"abc\r\n", "abc"}, {"abc\n", "abc"}, {"abc\r\r\n", "abc\r"}, {"\r\n", ""}, {"a b\tc\n", "a b\tc"},
    };
    for (const Case& c : cases) {
        ConnectionPair pair;
        pair.Send(c.sent);
        EXPECT_EQ(pair.Connection->ReadLine(), c.line) << c.sent;
        EXPECT_FALSE(pair.Connection->LastReadTimedOut);
    }
}

TEST(Connection, LineSplitOverReceivesComesWholeAndTheRestStaysBuffered) {
    ConnectionPair pair;
    // The pause splits the line over two receives, so ReadLine must keep receiving until it sees
    // the line end. "Host" then stays in InputBuffer.
    std::thread writer([&] {
        pair.Send("GET /ind");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pair.Send("ex.html HTTP/1.0\r\nHost");
    });
    EXPECT_EQ(pair.Connection->ReadLine(), "GET /index.html HTTP/1.0");
    writer.join();
    EXPECT_EQ(pair.Connection->InputBuffer.View(), "Host");
}

TEST(Connection, TwoLinesInOneReceive) {
    ConnectionPair pair;
    pair.Send("a\r\nb\r\n");
    EXPECT_EQ(pair.Connection->ReadLine(), "a");
    // With the peer closed, "b" can only come from the bytes already buffered.
    pair.ClosePeer();  // a second receive would now fail
    EXPECT_EQ(pair.Connection->ReadLine(), "b");
}

TEST(Connection, OwnTerminatorKeepsCarriageReturns) {
    ConnectionPair pair;
    pair.Send("one\r||two||");
    EXPECT_EQ(pair.Connection->ReadLine("||"), "one\r");
    EXPECT_EQ(pair.Connection->ReadLine("||"), "two");
}

TEST(Connection, UnterminatedLineBeforeCloseTimesOutThenRaises) {
    ConnectionPair pair;
    pair.Send("GET /");
    pair.ClosePeer();
    // An unterminated line before a close is not returned: the first read gives "" and sets
    // LastReadTimedOut, and the next one throws.
    EXPECT_EQ(pair.Connection->ReadLine(), "");
    EXPECT_TRUE(pair.Connection->LastReadTimedOut);
    EXPECT_THROW(pair.Connection->ReadLine(), ConnectionClosedGracefully);
}

TEST(Connection, CloseWithNothingBufferedRaises) {
    ConnectionPair pair;
    pair.ClosePeer();
    try {
        pair.Connection->ReadLine();
        FAIL() << "no exception";
    } catch (const ConnectionClosedGracefully& e) {
        EXPECT_STREQ(e.what(), "Connection Closed Gracefully.");
    }
    EXPECT_FALSE(pair.Connection->IsConnected());
}

TEST(Connection, SilentPeerTimesOutAndKeepsWhatArrived) {
    ConnectionPair pair;
    pair.Send("partial");
    // An empty terminator keeps the default line end. When the 20 limit runs out, the read returns
    // "" but keeps "partial" buffered and the link stays open.
    EXPECT_EQ(pair.Connection->ReadLine({}, 20), "");
    EXPECT_TRUE(pair.Connection->LastReadTimedOut);
    EXPECT_TRUE(pair.Connection->IsConnected());
    pair.Send(" line\n");
    EXPECT_EQ(pair.Connection->ReadLine(), "partial line");
}

TEST(Connection, OverlongLineIsRefused) {
    ConnectionPair pair;
    pair.Send(std::string(100, 'x'));
    // The limit of 64 counts the terminator. Sixty-two bytes plus CRLF make 64 and fit, while 100
    // unterminated bytes do not.
    EXPECT_THROW(pair.Connection->ReadLine({}, Connection::NoTimeLimit, 64), RequestLimitExceeded);
    ConnectionPair fits;
    fits.Send(std::string(62, 'x') + "\r\n");
    EXPECT_EQ(fits.Connection->ReadLine({}, Connection::NoTimeLimit, 64), std::string(62, 'x'));
}

TEST(Connection, ReadBodyIntoTakesBufferedBytesFirst) {
    ConnectionPair pair;
    pair.Send("line\nabcd");
    EXPECT_EQ(pair.Connection->ReadLine(), "line");
    std::string body;
    pair.Connection->ReadBodyInto(body, 0);
    EXPECT_EQ(body, "");
    std::thread writer([&] { pair.Send("efghij"); });
    // The 10 bytes are made of the 4 buffered bytes "abcd" and the 6 sent later.
    pair.Connection->ReadBodyInto(body, 10);
    writer.join();
    EXPECT_EQ(body, "abcdefghij");
}

TEST(Connection, CountedReadCutShortRaises) {
    ConnectionPair pair;
    pair.Send("abc");
    pair.ClosePeer();
    std::string body;
    EXPECT_THROW(pair.Connection->ReadBodyInto(body, 10), ConnectionClosedGracefully);
}

TEST(Connection, ReadUntilCloseAndItsLimit) {
    ConnectionPair pair;
    pair.Send("a=1&b=2");
    pair.ShutdownPeerSending();
    std::string body;
    pair.Connection->ReadBodyInto(body, Connection::UntilPeerCloses);
    EXPECT_EQ(body, "a=1&b=2");

    ConnectionPair big;
    big.Send(std::string(1000, 'x'));
    big.ShutdownPeerSending();
    std::string tooMuch;
    EXPECT_THROW(big.Connection->ReadBodyInto(tooMuch, Connection::UntilPeerCloses, Connection::NoTimeLimit, 999),
                 RequestLimitExceeded);
    ConnectionPair announced;
    // Nothing is sent here and there is no time limit, so the throw must come from the announced
    // 1000 bytes being over 999, before any receive.
    EXPECT_THROW(announced.Connection->ReadBodyInto(tooMuch, 1000, Connection::NoTimeLimit, 999), RequestLimitExceeded);
}

TEST(Connection, EmptyTextSendsNothingEmptyLineSendsCrLf) {
    ConnectionPair pair;
    pair.Connection->WriteText("");
    pair.Connection->WriteLine("");
    pair.Connection->WriteLine("x");
    pair.Connection->Disconnect();
    // WriteText("") sends nothing, and WriteLine("") still sends CRLF.
    EXPECT_EQ(pair.ReceiveAll(), "\r\nx\r\n");
}

TEST(Connection, BufferedWritesLeaveInOneSendAtTheEnd) {
    ConnectionPair pair;
    // With -1, nothing leaves until EndBufferedWrite; after that, writes go straight out again.
    pair.Connection->BeginBufferedWrite(-1);
    pair.Connection->WriteLine("HTTP/1.1 200 OK");
    pair.Connection->WriteText("abc");
    EXPECT_EQ(pair.ReceiveAvailable(), "");
    pair.Connection->EndBufferedWrite();
    EXPECT_EQ(pair.ReceiveAvailable(), "HTTP/1.1 200 OK\r\nabc");
    pair.Connection->WriteText("d");  // straight through again
    EXPECT_EQ(pair.ReceiveAvailable(), "d");
}

TEST(Connection, ThresholdFlushesEarly) {
    ConnectionPair pair;
    // With a limit of 4, "ab" waits. After "cdef", 6 bytes are held and exactly 4 go out, and "ef"
    // waits for EndBufferedWrite.
    pair.Connection->BeginBufferedWrite(4);
    pair.Connection->WriteText("ab");
    EXPECT_EQ(pair.ReceiveAvailable(), "");
    pair.Connection->WriteText("cdef");
    EXPECT_EQ(pair.ReceiveAvailable(), "abcd");
    pair.Connection->EndBufferedWrite();
    EXPECT_EQ(pair.ReceiveAvailable(), "ef");
}

TEST(Connection, WritingAfterThePeerClosedRaisesBeforeAnyByte) {
    ConnectionPair pair;
    pair.ClosePeer();
    EXPECT_THROW(pair.Connection->ReadLine(), ConnectionClosedGracefully);
    EXPECT_THROW(pair.Connection->WriteText("late"), ConnectionClosedGracefully);
}

TEST(Connection, WholeOpenFileIsWritten) {
    char name[] = "/tmp/tolvex-conn-XXXXXX";
    int fd = ::mkstemp(name);
    std::string content(100000, 'z');
    content[5] = 'a';
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::unlink(name);
    ConnectionPair pair;
    std::string received;
    std::thread reader([&] { received = pair.ReceiveAll(); });
    pair.Connection->WriteFileRange(fd, 0, 100000);
    pair.Connection->Disconnect();
    reader.join();
    ::close(fd);
    EXPECT_EQ(received, content);
}

TEST(Connection, OtherThreadWakesABlockedRead) {
    ConnectionPair pair;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // DisconnectFromOtherThread must wake the ReadLine that is blocked on the main thread.
        pair.Connection->DisconnectFromOtherThread();
    });
    EXPECT_THROW(pair.Connection->ReadLine(), ConnectionClosedGracefully);
    stopper.join();
}

TEST(ByteQueue, DropFrontBeyondTheSizeRaises) {
    ByteQueue buffer;
    buffer.Append("abc", 3);
    try {
        // A failed DropFront leaves the buffer whole, as the later "bc" shows.
        buffer.DropFront(4);
        FAIL() << "no exception";
    } catch (const NotEnoughDataInBuffer& e) {
        EXPECT_STREQ(e.what(), "Not enough data in buffer.");
    }
    buffer.DropFront(1);
    EXPECT_EQ(buffer.View(), "bc");
    buffer.DropFront(2);
    EXPECT_TRUE(buffer.Empty());
}

TEST(SocketError, MessageCarriesCodeAndDescription) {
    // The message is "Socket Error # ", the code, CRLF and a description; an unknown code gets no
    // description. SocketErrorCode maps errno values onto these codes.
    EXPECT_EQ(SocketError(platform::kSocketAddressInUse).Message, "Socket Error # 10048\r\nAddress already in use.");
    EXPECT_EQ(SocketError(platform::kSocketWouldBlock).Message, "Socket Error # 10035\r\nOperation would block. ");
    EXPECT_EQ(SocketError(12345).Message, "Socket Error # 12345\r\n");
    EXPECT_EQ(platform::SocketErrorCode(ECONNRESET), platform::kSocketConnectionReset);
    EXPECT_EQ(platform::SocketErrorCode(EPIPE), platform::kSocketShutDown);
    EXPECT_EQ(platform::SocketErrorCode(EADDRINUSE), platform::kSocketAddressInUse);
}

}  // namespace
}  // namespace tolvex::http
