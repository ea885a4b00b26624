#pragma once

#include "orvane/model/entity_hooks.h"

namespace Snmp {

/// Low-level settings of the daemon. The sizes of its socket buffers are stored unchecked.
class NetSnmpConfig : public Kiv::Entity {
 public:
  explicit NetSnmpConfig(Kiv::Name name) noexcept : Entity(std::move(name)) {}

  int clientRecvBuf() const { return clientRecvBuf_; }
  void clientRecvBufIs(int clientRecvBuf);

  int clientSendBuf() const { return clientSendBuf_; }
  void clientSendBufIs(int clientSendBuf);

  int serverRecvBuf() const { return serverRecvBuf_; }
  void serverRecvBufIs(int serverRecvBuf);

  int serverSendBuf() const { return serverSendBuf_; }
  void serverSendBufIs(int serverSendBuf);

  /// Where the daemon listens for AgentX subagents.
  Kiv::String8 agentXSocket() const { return agentXSocket_; }
  void agentXSocketIs(Kiv::String8 agentXSocket);

  ORVANE_ENTITY_HOOKS(NetSnmpConfig);

 private:
  int clientRecvBuf_ = 0;
  int clientSendBuf_ = 0;
  int serverRecvBuf_ = 0;
  int serverSendBuf_ = 0;
  Kiv::String8 agentXSocket_;
};

class NetSnmpConfig::NotifieeConst : public Kiv::EntityReactor<NetSnmpConfig> {
 public:
  virtual void onClientRecvBuf() {}
  virtual void onClientSendBuf() {}
  virtual void onServerRecvBuf() {}
  virtual void onServerSendBuf() {}
  virtual void onAgentXSocket() {}
};

/// Makes a new one on every call; the result holds the only reference.
Kiv::Ptr<NetSnmpConfig> netSnmpConfigFactory(Kiv::Name name);

}  // namespace Snmp
