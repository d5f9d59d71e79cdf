/*
 * Runs queued fetches on worker threads and hands their packets back in the order asked. Ask
 * appends a job, serve begins the next one inside the ahead_ window, and Take removes the front
 * job, waiting for it or running it itself. taken_ is the ticket of the front job, so ticket n
 * sits at jobs_[n - taken_]. mutex_ guards the queue and its counters and is released while a
 * fetch runs.
 */
#include "Srv_kal00700/prefetch.h"

#include <stdexcept>
#include <string>

#include "kal/settings.h"
#include "kal/text.h"

namespace srv {

std::size_t ReadingConnectionsSetting() {
  const auto value = kal::settings().get("ReadingConnections");
  if (!value) return 2;
  const std::string text = kal::Trim(*value);
  // Exactly one digit after trimming, so "08" is refused just as "9" is.
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '8') return static_cast<std::size_t>(text[0] - '0');
  throw std::runtime_error("the setting ReadingConnections is \"" + *value +
                           "\": it takes a number of connections from 0 to 8");
}

// A window of 0 would let no worker begin a job, so it is raised to 1.
PacketPrefetch::PacketPrefetch(std::size_t connections, std::size_t ahead) : ahead_(ahead < 1 ? 1 : ahead) {
  for (std::size_t i = 0; i < connections; ++i) {
    auto module = OpenReadingModule();
    if (!module) break;
    readers_.push_back(std::move(module));
  }
  threads_.reserve(readers_.size());
  try {
    for (auto& module : readers_) threads_.emplace_back([this, m = module.get()] { serve(*m); });
  } catch (...) {
    // The destructor doesn't run when a constructor throws, and destroying a joinable std::thread
    // ends the program, so the threads already started are joined here.
    stopAndJoin();
    throw;
  }
}

PacketPrefetch::~PacketPrefetch() { stopAndJoin(); }

void PacketPrefetch::stopAndJoin() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

std::size_t PacketPrefetch::Ask(Fetch fetch) {
  std::size_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ticket = taken_ + jobs_.size();
    jobs_.push_back(Job{std::move(fetch), std::nullopt, nullptr, false});
  }
  changed_.notify_all();
  return ticket;
}

Packet PacketPrefetch::Take(std::size_t ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ticket != taken_ || jobs_.empty())
    throw std::logic_error("packet " + std::to_string(ticket) + " taken out of turn (next: " + std::to_string(taken_) +
                           ", asked: " + std::to_string(taken_ + jobs_.size()) + ")");
  Job& job = jobs_.front();
  if (threads_.empty() || !job.started) {
    // No reader has it (none runs, or they are all busy further on): it runs here.
    job.started = true;
    // Moves the workers past this ticket, which the calling thread now runs.
    if (next_ == taken_) ++next_;
    Fetch fetch = std::move(job.fetch);
    lock.unlock();
    Packet p = fetch();
    lock.lock();
    jobs_.pop_front();
    ++taken_;
    lock.unlock();
    changed_.notify_all();
    return p;
  }
  changed_.wait(lock, [&] { return job.packet.has_value() || job.error; });
  std::exception_ptr error = job.error;
  std::optional<Packet> packet = std::move(job.packet);
  jobs_.pop_front();
  ++taken_;
  lock.unlock();
  changed_.notify_all();
  if (error) std::rethrow_exception(error);
  return std::move(*packet);
}

void PacketPrefetch::serve(TrdmRelFiscais& module) {
  ScopedThreadDataModule here(module);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // With ahead_ 2 and taken_ 5, tickets 5 and 6 may begin while 7 waits until 5 is taken.
    changed_.wait(lock, [&] { return stop_ || (next_ < taken_ + jobs_.size() && next_ - taken_ < ahead_); });
    if (stop_) return;
    // The reference outlives the unlock: adding or removing at the ends of a deque leaves other
    // elements in place, and Take doesn't remove a started job before its packet or error is set.
    Job& job = jobs_[next_ - taken_];
    ++next_;
    if (job.started) continue;
    job.started = true;
    Fetch fetch = std::move(job.fetch);
    lock.unlock();
    std::optional<Packet> packet;
    std::exception_ptr error;
    try {
      packet.emplace(fetch());
    } catch (...) {
      // Kept for Take to rethrow, since an exception leaving a thread's function ends the program.
      error = std::current_exception();
    }
    // The reading module keeps no rows of its own once the packet is made.
    module.CloseQueries();
    lock.lock();
    job.packet = std::move(packet);
    job.error = error;
    changed_.notify_all();
  }
}

}  // namespace srv
