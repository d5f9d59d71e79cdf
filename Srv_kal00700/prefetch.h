// Packets fetched ahead: the services of a long job asked in the order the
// job will take their packets, and run on reading connections of their own
// (OpenReadingModule) while the job works on the packets before. The job
// gets each packet exactly as a call of the service in its place would have
// given it (the rows, or the error text); it only waits less.
//
// At most `ahead` packets are fetched and not yet taken, so the memory held
// stays a few packets. Without a reading connection (none could be made, or
// a second one would not see the same store) every fetch runs when its
// packet is taken, on the calling thread, as the plain calls would.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Srv_kal00700/data_module.h"
#include "Srv_kal00700/services.h"

namespace srv {

// The setting ReadingConnections: how many reading connections a long job
// may open beside the data module's (0 to 8; 2 when unset). Throws
// std::runtime_error naming the setting for any other value.
std::size_t ReadingConnectionsSetting();

class PacketPrefetch {
 public:
  using Fetch = std::function<Packet()>;

  // Up to `connections` reading connections, each served by a thread of its own.
  PacketPrefetch(std::size_t connections, std::size_t ahead);
  // Waits for the fetches under way; the ones not begun are dropped.
  ~PacketPrefetch();
  PacketPrefetch(const PacketPrefetch&) = delete;
  PacketPrefetch& operator=(const PacketPrefetch&) = delete;

  // Queues a fetch; its ticket is the number of fetches asked before it.
  std::size_t Ask(Fetch fetch);
  // The packet of that ticket, waiting for it if need be; tickets are taken
  // in the order they were given (std::logic_error otherwise). An exception
  // of the fetch is thrown here.
  Packet Take(std::size_t ticket);
  // How many reading connections fetch ahead (0: every fetch runs in Take).
  std::size_t Connections() const { return readers_.size(); }

 private:
  struct Job {
    Fetch fetch;
    std::optional<Packet> packet;
    std::exception_ptr error;
    bool started = false;
  };
  void serve(TrdmRelFiscais& module);
  void stopAndJoin();

  std::size_t ahead_;
  std::vector<std::unique_ptr<TrdmRelFiscais>> readers_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;  // from ticket `taken_` on
  std::size_t taken_ = 0;
  std::size_t next_ = 0;  // the next ticket to begin
  bool stop_ = false;
};

}  // namespace srv
