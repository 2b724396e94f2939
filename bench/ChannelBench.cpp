// 64 MiB through a data channel to an in-process TCP echo, 1 MiB written
// and read back at a time, beside plain write(2)/read(2) of the same data
// through the same echo (the reference).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "devicemodel/channels/ADMDataChannelFactory.h"
#include "devicemodel/channels/DMChannelNames.h"
#include "devicemodel/services/ADMServiceInfoImp.h"
#include "devicemodel/services/DMServiceKeys.h"

namespace {

// Times 1 MiB round trips over loopback TCP, once through a data channel and once through bare
// socket calls, so that the two results can be compared. Both benchmarks start their own Echo,
// send the same pattern and compare what returns before the next chunk goes out. Echo runs an
// accepting thread and one thread per connection, and its destructor stops them in a fixed order.
constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kTotal = 64 * kChunk;

// Sends back what each connection sends, a thread per connection.
class Echo {
 public:
  // SIGPIPE is ignored for the whole process, so writing to a closed connection returns an error
  // instead of ending the program. The address leaves the port at 0: the system picks a free one,
  // and getsockname reads it back for Port().
  Echo() {
    ::signal(SIGPIPE, SIG_IGN);
    fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fListener < 0 || ::bind(fListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fListener, 8) != 0 ||
        ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    fPort = ntohs(address.sin_port);
    fAcceptor = std::thread([this] {
      for (;;) {
        const int peer = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
        // Shutting down the listener in the destructor makes accept4 fail, and that ends this
        // thread.
        if (peer < 0) return;
        std::lock_guard<std::mutex> hold(fLock);
        fPeers.push_back(peer);
        // The descriptor is captured by value, because the loop's variable is gone once the next
        // connection is awaited.
        fServers.emplace_back([peer] {
          std::string buffer(1 << 16, '\0');
          for (;;) {
            const ssize_t got = ::read(peer, buffer.data(), buffer.size());
            if (got <= 0) return;
            // A write may take only part: of 65536 bytes read, 40000 may go first and the other
            // 25536 on the next turn.
            for (ssize_t sent = 0; sent < got;) {
              const ssize_t put = ::write(peer, buffer.data() + sent, got - sent);
              if (put <= 0) return;
              sent += put;
            }
          }
        });
      }
    });
  }
  // The order matters. The acceptor is joined first, so the lists no longer grow; shutting down
  // the connections then wakes threads blocked in read. Descriptors are closed only after the
  // joins, so a number cannot be reused while a thread still works with it.
  ~Echo() {
    ::shutdown(fListener, SHUT_RDWR);
    fAcceptor.join();
    ::close(fListener);
    std::lock_guard<std::mutex> hold(fLock);
    for (int peer : fPeers) ::shutdown(peer, SHUT_RDWR);
    for (auto& server : fServers) server.join();
    for (int peer : fPeers) ::close(peer);
  }
  int Port() const { return fPort; }

 private:
  int fListener = -1;
  int fPort = 0;
  std::thread fAcceptor;
  std::mutex fLock;
  std::list<int> fPeers;
  std::list<std::thread> fServers;
};

NSData Pattern() {
  NSData data(kChunk);
  // Values wrap at 256: 3, 10, 17, up to 255 at index 36, then 6. The pattern repeats every 256
  // bytes, so data shifted by any other distance fails the comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return data;
}

void channel_echo_64MiB(benchmark::State& state) {
  Echo echo;
  const auto record = ADMServiceInfoImp::ServiceInfoWithURI(
      "socket://127.0.0.1:" + std::to_string(echo.Port()), std::string(kPrinterDeviceClass));
  // Without a service record the channel stays null, and the check below reports both cases as one
  // error.
  const auto channel = record ? ADMDataChannelFactory::Create()->DataChannelWithServiceInfo(
                                    record, std::string(kDMPrintChannelName))
                              : nullptr;
  if (!channel || !channel->Open()) {
    state.SkipWithError("no channel to the echo");
    return;
  }
  const NSData chunk = Pattern();
  for (auto _ : state) {
    for (std::size_t done = 0; done < kTotal; done += kChunk) {
      NSData back;
      // The whole chunk must be written, read back and equal; a short count ends the benchmark
      // with an error rather than a misleading rate.
      if (channel->WriteData(chunk) != static_cast<int>(kChunk) ||
          channel->ReadData(back, static_cast<int>(kChunk), 30) != static_cast<int>(kChunk) ||
          back != chunk) {
        state.SkipWithError("the echo did not come back whole");
        return;
      }
    }
  }
  channel->Close();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}

void channel_echo_64MiB_reference(benchmark::State& state) {
  Echo echo;
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(echo.Port()));
  if (socket < 0 || ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    state.SkipWithError("no connection to the echo");
    return;
  }
  const NSData chunk = Pattern();
  NSData back(kChunk);
  for (auto _ : state) {
    for (std::size_t done = 0; done < kTotal; done += kChunk) {
      // Stream sockets may move fewer bytes than asked, so both directions loop until the full 1
      // MiB is through.
      for (std::size_t sent = 0; sent < kChunk;) {
        const ssize_t put = ::write(socket, chunk.data() + sent, kChunk - sent);
        if (put <= 0) return state.SkipWithError("write failed");
        sent += static_cast<std::size_t>(put);
      }
      for (std::size_t got = 0; got < kChunk;) {
        const ssize_t came = ::read(socket, back.data() + got, kChunk - got);
        if (came <= 0) return state.SkipWithError("read failed");
        got += static_cast<std::size_t>(came);
      }
      if (back != chunk) return state.SkipWithError("the echo did not come back whole");
    }
  }
  ::close(socket);
  // Counts 64 MiB per iteration, though the data travels out and back; the channel's benchmark
  // counts the same way, so the rates compare.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}

// Wall-clock time is the measure because the echo works in other threads, and the time spent
// waiting for it would be missing from this thread's CPU time.
BENCHMARK(channel_echo_64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(channel_echo_64MiB_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
