#include "orvane/framework/log/demuxer_manager.h"

namespace Kiv {
namespace NboAttrLog {

DemuxerManager::NboDemuxerIterator& DemuxerManager::NboDemuxerIterator::operator++() {
  std::scoped_lock const lock(manager_->mutex_);
  auto const next = manager_->demuxers_.upper_bound(serial_);
  current_ = nullptr;
  if (next != manager_->demuxers_.end()) {
    serial_ = next->first;
    current_ = next->second;
  }
  return *this;
}

U64 DemuxerManager::add(Demuxer* demuxer) {
  std::scoped_lock const lock(mutex_);
  demuxers_.emplace(++lastSerial_, demuxer);
  return lastSerial_;
}

void DemuxerManager::remove(U64 serial) noexcept {
  std::scoped_lock const lock(mutex_);
  demuxers_.erase(serial);
}

}  // namespace NboAttrLog

NboAttrLog::DemuxerManager* globalNboAttrLogDemuxerManager() {
  // Never destroyed: a connection in static storage may close after it would have been.
  static auto* const manager = new NboAttrLog::DemuxerManager;
  return manager;
}

}  // namespace Kiv
