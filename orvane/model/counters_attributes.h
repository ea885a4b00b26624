/*
 * Describes each counter of Counters as a settable 64-bit attribute, with ids from 258 to 274, and
 * builds the schema from that list. Both spellings are given because the preprocessor cannot
 * change case: inPkts serves for the getter and inPktsIs, InPkts for onInPkts. The ids are
 * distinct only within one entity, since other lists start at 258 too.
 */
#pragma once

#include "orvane/model/counters.h"
#include "orvane/model/schema.h"

// clang-format off
#define ORVANE_ATTRIBUTES_Counters(FIXED, SETTABLE, COLLECTION, FUNCTION) \
  SETTABLE(258, inPkts,              InPkts,              Kiv::U64)       \
  SETTABLE(259, inVersionErrs,       InVersionErrs,       Kiv::U64)       \
  SETTABLE(260, inBadCommunityNames, InBadCommunityNames, Kiv::U64)       \
  SETTABLE(261, inBadCommunityUses,  InBadCommunityUses,  Kiv::U64)       \
  SETTABLE(262, inParseErrs,         InParseErrs,         Kiv::U64)       \
  SETTABLE(263, inRequestVars,       InRequestVars,       Kiv::U64)       \
  SETTABLE(264, inSetVars,           InSetVars,           Kiv::U64)       \
  SETTABLE(265, inGetPdus,           InGetPdus,           Kiv::U64)       \
  SETTABLE(266, inGetNextPdus,       InGetNextPdus,       Kiv::U64)       \
  SETTABLE(267, inSetPdus,           InSetPdus,           Kiv::U64)       \
  SETTABLE(268, outPkts,             OutPkts,             Kiv::U64)       \
  SETTABLE(269, outTooBigErrs,       OutTooBigErrs,       Kiv::U64)       \
  SETTABLE(270, outNoSuchNameErrs,   OutNoSuchNameErrs,   Kiv::U64)       \
  SETTABLE(271, outBadValueErrs,     OutBadValueErrs,     Kiv::U64)       \
  SETTABLE(272, outGeneralErrs,      OutGeneralErrs,      Kiv::U64)       \
  SETTABLE(273, outGetResponsePdus,  OutGetResponsePdus,  Kiv::U64)       \
  SETTABLE(274, outTrapPdus,         OutTrapPdus,         Kiv::U64)
// clang-format on

namespace Snmp {
// The class name given here is also the suffix of ORVANE_ATTRIBUTES_Counters, so the two must be
// renamed together.
ORVANE_SCHEMA(Counters, Kiv::Entity);
}
