// The bytes of an attribute log. Numbers are in network byte order.
//
//     stream       = magic:u32 version:u8 end:u8 frame*
//     frame        = length:u32 header payload          length counts header and payload
//     header       = entity:u64 attribute:s32 flag:u8 size:u32 code:u32 trailer:u8
//
//     payload      = value                              a scalar attribute
//                  | total:u32 offset:u32 byte*         one chunk of a string attribute
//                  | [key] value                        +collection: a value is set
//                  | argument+ entity:u64               +collection, code 151: a member exists
//                  | key                                -collection: a member is gone
//                  | type:u8 count:u32                  code 152: a transaction marker
//                  | section{3}                         entity 1, attribute 136: a root exists
//     section      = tag:u8 length:u32 item*            1 type names, 3 arguments, 4 entity:u64
//
//     bool         = u8                                 0 or 1
//     double       = u64                                IEEE 754
//     enumeration  = s32
//     string       = length:u32 byte*
//     reference    = entity:u64                         0 for none
//     a value type = its fields, in order

#pragma once

#include <bit>
#include <concepts>
#include <cstring>

#include "orvane/framework/entity/entity.h"

namespace Kiv {

/// Selects the constructor that reads a value from an attribute log.
struct StreamBogon {};

/// Names a class on the log.
struct TypeId {
  String8 fullName;
};

namespace NboAttrLog {

inline constexpr U32 streamMagic = 0x4f52564c;  // "ORVL"
inline constexpr U8 formatVersion = 1;
inline constexpr U32 preambleSize = 6;
inline constexpr U32 lengthSize = 4;
inline constexpr U32 chunkPrefixSize = 8;
/// The most that a frame's length may say.
inline constexpr U32 frameLimit = 16 << 20;

/// The two ends of a log take their entity identifiers from different ranges, so they must differ
/// in this. The natural choice is the side of the socket that each of them has.
enum class End : U8 { accepting = 0, connecting = 1 };

struct MsgHeader {
  static constexpr U32 encodedSize = 22;

  enum Code : U32 { plain = 0, memberAnnouncement = 151, transactionMarker = 152 };

  EntityId entityId;
  AttributeId attributeId = 0;
  U8 flag = 1;   ///< 0 if the value has a fixed size
  U32 size = 0;  ///< that size, or 0
  U32 code = plain;
  U8 trailer = 0;

  /// The header of a message that holds one `T`.
  template <class T>
  static MsgHeader forValue(EntityId entity, AttributeId attribute) {
    if constexpr (std::integral<T>) {
      return {entity, attribute, 0, sizeof(T)};
    } else {
      return {entity, attribute};
    }
  }
};

/// Converts between host and network byte order.
template <std::unsigned_integral T>
constexpr T networkOrder(T value) {
  if constexpr (std::endian::native == std::endian::big || sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return __builtin_bswap16(value);
  } else if constexpr (sizeof(T) == 4) {
    return __builtin_bswap32(value);
  } else {
    return __builtin_bswap64(value);
  }
}

template <std::unsigned_integral T>
T loadNumber(char const* from) {
  T value;
  std::memcpy(&value, from, sizeof value);
  return networkOrder(value);
}

/// Gives the address behind the number.
template <std::unsigned_integral T>
char* storeNumber(char* to, T value) {
  value = networkOrder(value);
  std::memcpy(to, &value, sizeof value);
  return to + sizeof value;
}

}  // namespace NboAttrLog
}  // namespace Kiv
