/*
 * Keeps seventeen 64-bit counters, ten for incoming and seven for outgoing traffic, as observable
 * attributes of one entity. A caller reads a counter through its inline getter and replaces it
 * through the matching setter, while a reactor derived from NotifieeConst has one callback per
 * counter. The names follow a pattern that the attribute list relies on: inPkts, inPktsIs and
 * onInPkts belong together, so a rename must cover them all and the list entry.
 */
#pragma once

#include "orvane/model/entity_hooks.h"

namespace Snmp {

/// The protocol counters of the agent. Each is set whole; there is no increment.
class Counters : public Kiv::Entity {
 public:
  explicit Counters(Kiv::Name name) noexcept : Entity(std::move(name)) {}

  Kiv::U64 inPkts() const { return inPkts_; }
  // To count one packet a caller reads the old total and stores the new one, for example 41 and
  // then 42. These are two calls, so a value stored by someone else in between is overwritten.
  void inPktsIs(Kiv::U64 const& inPkts);

  Kiv::U64 inVersionErrs() const { return inVersionErrs_; }
  void inVersionErrsIs(Kiv::U64 const& inVersionErrs);

  Kiv::U64 inBadCommunityNames() const { return inBadCommunityNames_; }
  void inBadCommunityNamesIs(Kiv::U64 const& inBadCommunityNames);

  Kiv::U64 inBadCommunityUses() const { return inBadCommunityUses_; }
  void inBadCommunityUsesIs(Kiv::U64 const& inBadCommunityUses);

  Kiv::U64 inParseErrs() const { return inParseErrs_; }
  void inParseErrsIs(Kiv::U64 const& inParseErrs);

  Kiv::U64 inRequestVars() const { return inRequestVars_; }
  void inRequestVarsIs(Kiv::U64 const& inRequestVars);

  Kiv::U64 inSetVars() const { return inSetVars_; }
  void inSetVarsIs(Kiv::U64 const& inSetVars);

  Kiv::U64 inGetPdus() const { return inGetPdus_; }
  void inGetPdusIs(Kiv::U64 const& inGetPdus);

  Kiv::U64 inGetNextPdus() const { return inGetNextPdus_; }
  void inGetNextPdusIs(Kiv::U64 const& inGetNextPdus);

  Kiv::U64 inSetPdus() const { return inSetPdus_; }
  void inSetPdusIs(Kiv::U64 const& inSetPdus);

  Kiv::U64 outPkts() const { return outPkts_; }
  void outPktsIs(Kiv::U64 const& outPkts);

  Kiv::U64 outTooBigErrs() const { return outTooBigErrs_; }
  void outTooBigErrsIs(Kiv::U64 const& outTooBigErrs);

  Kiv::U64 outNoSuchNameErrs() const { return outNoSuchNameErrs_; }
  void outNoSuchNameErrsIs(Kiv::U64 const& outNoSuchNameErrs);

  Kiv::U64 outBadValueErrs() const { return outBadValueErrs_; }
  void outBadValueErrsIs(Kiv::U64 const& outBadValueErrs);

  Kiv::U64 outGeneralErrs() const { return outGeneralErrs_; }
  void outGeneralErrsIs(Kiv::U64 const& outGeneralErrs);

  Kiv::U64 outGetResponsePdus() const { return outGetResponsePdus_; }
  void outGetResponsePdusIs(Kiv::U64 const& outGetResponsePdus);

  Kiv::U64 outTrapPdus() const { return outTrapPdus_; }
  void outTrapPdusIs(Kiv::U64 const& outTrapPdus);

  // Stays in the public section, since the macro sets no access of its own. It declares
  // NotifieeConst, which is why that class can be defined after this one, and its text ends in
  // override, so the semicolon here is required.
  ORVANE_ENTITY_HOOKS(Counters);

 private:
  // The constructor takes only a name, so these initialisers are what makes a new entity start
  // from zero.
  Kiv::U64 inPkts_ = 0;
  Kiv::U64 inVersionErrs_ = 0;
  Kiv::U64 inBadCommunityNames_ = 0;
  Kiv::U64 inBadCommunityUses_ = 0;
  Kiv::U64 inParseErrs_ = 0;
  Kiv::U64 inRequestVars_ = 0;
  Kiv::U64 inSetVars_ = 0;
  Kiv::U64 inGetPdus_ = 0;
  Kiv::U64 inGetNextPdus_ = 0;
  Kiv::U64 inSetPdus_ = 0;
  Kiv::U64 outPkts_ = 0;
  Kiv::U64 outTooBigErrs_ = 0;
  Kiv::U64 outNoSuchNameErrs_ = 0;
  Kiv::U64 outBadValueErrs_ = 0;
  Kiv::U64 outGeneralErrs_ = 0;
  Kiv::U64 outGetResponsePdus_ = 0;
  Kiv::U64 outTrapPdus_ = 0;
};

// The callbacks have empty bodies, so a reactor overrides just those it needs. They carry no
// value; the new total has to be read from the entity.
class Counters::NotifieeConst : public Kiv::EntityReactor<Counters> {
 public:
  virtual void onInPkts() {}
  virtual void onInVersionErrs() {}
  virtual void onInBadCommunityNames() {}
  virtual void onInBadCommunityUses() {}
  virtual void onInParseErrs() {}
  virtual void onInRequestVars() {}
  virtual void onInSetVars() {}
  virtual void onInGetPdus() {}
  virtual void onInGetNextPdus() {}
  virtual void onInSetPdus() {}
  virtual void onOutPkts() {}
  virtual void onOutTooBigErrs() {}
  virtual void onOutNoSuchNameErrs() {}
  virtual void onOutBadValueErrs() {}
  virtual void onOutGeneralErrs() {}
  virtual void onOutGetResponsePdus() {}
  virtual void onOutTrapPdus() {}
};

/// Makes a new one on every call; the result holds the only reference.
Kiv::Ptr<Counters> countersFactory(Kiv::Name name);

}  // namespace Snmp
