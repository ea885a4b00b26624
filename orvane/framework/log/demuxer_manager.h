#pragma once

#include <map>
#include <mutex>

#include "orvane/framework/core/basics.h"

namespace Kiv {
namespace NboAttrLog {

class Demuxer;

/// Knows the open demultiplexers of the process, without owning them. Any thread may use it.
class DemuxerManager {
 public:
  /// Walks them in the order in which they were opened, while others open and close.
  class NboDemuxerIterator {
   public:
    explicit operator bool() const noexcept { return current_ != nullptr; }
    /// Only the thread that serves a demultiplexer may follow this pointer.
    Demuxer* ptr() const noexcept { return current_; }
    NboDemuxerIterator& operator++();

   private:
    friend class DemuxerManager;
    explicit NboDemuxerIterator(DemuxerManager& manager) : manager_(&manager) { ++*this; }

    DemuxerManager* manager_;
    U64 serial_ = 0;
    Demuxer* current_ = nullptr;
  };

  NboDemuxerIterator nboDemuxerIterator() { return NboDemuxerIterator(*this); }

 private:
  friend class Demuxer;

  U64 add(Demuxer* demuxer);
  void remove(U64 serial) noexcept;

  std::mutex mutex_;
  U64 lastSerial_ = 0;
  std::map<U64, Demuxer*> demuxers_;
};

}  // namespace NboAttrLog

NboAttrLog::DemuxerManager* globalNboAttrLogDemuxerManager();

}  // namespace Kiv
