/*
 * Renders frames as readable lines. A frame carries ids rather than class names, so the transcript
 * remembers the class of each entity from the frame that introduced it, and uses that to decode
 * later frames about it. Frames must therefore be given in the order in which they were sent. A
 * `Reader` serves for a single frame, and the map of classes is what lasts between them.
 */
#include "tests/support/transcript.h"

#include "orvane/model/classes.h"

namespace Support {
namespace {

namespace Log = Kiv::NboAttrLog;
using Snmp::Shape;

std::string text(Kiv::EntityId id) { return "#" + std::to_string(id.value); }

// Declared ahead because `parenthesised` and this template call each other for nested values.
template <class T>
std::string text(T const& value);

template <class... T>
std::string parenthesised(T const&... items) {
  std::string list;
  ((list += (list.empty() ? "" : ", ") + text(items)), ...);
  return "(" + list + ")";
}

template <class T>
std::string text(T const& value) {
  constexpr Kiv::U32 longestShown = 100;
  // A value type lists its fields, and each is read through its member pointer, so a new field
  // shows up without an edit here.
  if constexpr (Snmp::Value<T>) {
    return std::apply([&](auto... field) { return parenthesised(value.*field.member...); },
                      T::fields());
  } else if constexpr (std::derived_from<T, Kiv::String8>) {
    // Up to 100 bytes are shown whole. A longer string is cut to its first byte and an ellipsis,
    // so 150 times "x" gives 'x...'.
    return "'" +
           std::string(value.view().substr(0, value.size() > longestShown ? 1 : longestShown)) +
           (value.size() > longestShown ? "...'" : "'");
  } else {
    using Kiv::valueToStrep;
    return std::string(valueToStrep(value).view());
  }
}

/// A key of several fields brings its own parentheses.
template <class First, class... Rest>
std::string argumentText(First const& first, Rest const&... rest) {
  // A plain key gives ('c'), and a key of two fields gives ('alice', v3) rather than a doubled
  // pair of parentheses.
  return Snmp::Value<First> ? text(first) : parenthesised(first, rest...);
}

std::string argumentText() { return "()"; }

/// Gives what `visit` makes of the model's class `type`; nothing for another type.
template <class Visit>
std::string withClass(Kiv::KivType const* type, Visit visit) {
// Expands to one test for each class, which turns a type known at run time into a template
// argument for `visit`. A null `type` is expected to match none of them.
#define VISIT_IF_OF_CLASS(Class)                     \
  if (type == Snmp::Class::_fwkType()) {             \
    return visit(std::type_identity<Snmp::Class>()); \
  }
  ORVANE_FOR_EACH_ENTITY_CLASS(VISIT_IF_OF_CLASS)
#undef VISIT_IF_OF_CLASS
  return {};
}

}  // namespace

/// Reads one frame.
class Transcript::Reader {
 public:
  Reader(Transcript& transcript, Frame const& frame)
      : classes_(transcript.classes_), frame_(frame), in_(Kiv::make<Log::In>(frame.payload)) {}

  std::string line() {
    // Parsed before the check below, which reports whatever the parsing has left unread.
    std::string const line = frame_.header.entityId == Kiv::EntityId::logRoot()
                                 ? root()
                                 : text(frame_.header.entityId) + " " + message();
    return in_->remaining() == 0 ? line : line + " and " + text(in_->remaining()) + " more bytes";
  }

 private:
  // Reads three sections in turn: type names, constructor arguments and the entity's id. The first
  // name that resolves to a type decides how the arguments are decoded.
  std::string root() {
    Kiv::String8 names;
    Kiv::KivType const* type = nullptr;
    for (std::size_t const end = openSection(); in_->position() < end;) {
      Kiv::String8 const name = in_->nextString();
      names += (type ? " : " : "") + name;
      type = type ? type : Kiv::KivType::typeNode(name);
    }
    openSection();
    // A statement of its own, because each read moves `in_` on and the operands of `+` have no
    // fixed order of evaluation.
    std::string const made =
        withClass(type, [&]<class E>(std::type_identity<E>) { return arguments<E>(); });
    openSection();
    return "root " + std::string(names.view()) + made + identifier(type);
  }

  /// Gives the position of its end.
  std::size_t openSection() {
    // Skips one byte, then takes a four-byte length that counts from the position after it.
    in_->nextU8();
    Kiv::U32 const length = in_->nextU32();
    return in_->position() + length;
  }

  template <class E>
  std::string arguments() {
    return std::apply([](auto const&... each) { return argumentText(each...); },
                      Snmp::readConstructorArguments<E>(*in_));
  }

  std::string identifier(Kiv::KivType const* type) {
    Kiv::EntityId const id = in_->nextEntityId();
    // Without this entry, later frames about the entity could be shown only by attribute number.
    classes_[id] = type;
    return " is " + text(id);
  }

  std::string message() {
    Kiv::AttributeId const id = frame_.header.attributeId;
    std::string const known =
        withClass(classes_[frame_.header.entityId], [&]<class E>(std::type_identity<E>) {
          std::string found;
          forEach(select(Snmp::allAttributes<E>(), Snmp::changes), [&]<class Attr>(Attr) {
            // A negative id means a deletion, so -5 matches attribute 5, but only if that is a
            // collection.
            if (id == Attr::id || (id == -Attr::id && Attr::shape == Shape::collection)) {
              found = Attr::name + payload<Attr>();
            }
          });
          return found;
        });
    return known.empty() ? "attribute " + text(id) : known;
  }

  template <class Attr>
  std::string payload() {
    using T = typename Attr::Type;
    // Tested before the shape, since a marker's payload is laid out alike for every kind of
    // attribute.
    if (frame_.header.code == Log::MsgHeader::transactionMarker) {
      return marker();
    }
    if constexpr (Attr::shape == Shape::collection) {
      return member<Attr>();
    } else if constexpr (std::same_as<T, Kiv::String8>) {
      return chunk();
    } else if constexpr (Kiv::isPtr<T>) {
      return " = " + text(in_->nextEntityId());
    } else {
      return " = " + text(Log::next<T>(*in_));
    }
  }

  template <class Attr>
  std::string member() {
    using T = typename Attr::Type;
    auto const key = [&] { return argumentText(Log::next<typename Attr::Key>(*in_)); };
    // A deletion carries the key and nothing else.
    if (frame_.header.attributeId < 0) {
      return key() + " deleted";
    }
    if constexpr (Attr::ofEntities) {
      // The constructor arguments come before the new member's id, and the id is recorded so that
      // the member's own frames can be read.
      std::string const made = arguments<T>();
      return made + identifier(T::_fwkType());
    } else {
      // A self-keyed value contains its key, so no separate one precedes it in the payload.
      std::string const index = Kiv::SelfKeyed<T> ? "" : key();
      return index + " = " + text(Log::next<T>(*in_));
    }
  }

  std::string marker() {
    constexpr std::array names{" open", " abort", " close"};
    // Codes 0, 1 and 2 are open, abort and close; `at` raises `std::out_of_range` for a higher
    // one.
    std::string const name = names.at(in_->nextU8());
    Kiv::U32 const count = in_->nextU32();
    return count == 0 ? name : name + " " + text(count);
  }

  std::string chunk() {
    Kiv::U32 const total = in_->nextU32();
    Kiv::U32 const offset = in_->nextU32();
    // All that follows the two numbers belongs to the string, with no length of its own.
    Kiv::String8 const bytes = std::string_view(frame_.payload).substr(in_->position());
    // Moves past the bytes, which were taken from the payload directly, so that `line` does not
    // report them as left over.
    in_->nextBytes(bytes.size());
    std::string const range =
        " " + text(offset) + ".." + text(offset + bytes.size()) + " of " + text(total);
    // With 1000 bytes at offset 2000 of 5000 the range reads " 2000..3000 of 5000". A string sent
    // in one piece shows no range.
    return (bytes.size() == total ? "" : range) + " = " + text(bytes);
  }

  std::map<Kiv::EntityId, Kiv::KivType const*>& classes_;
  Frame const& frame_;
  Kiv::Ptr<Log::In> in_;
};

std::string Transcript::line(Frame const& frame) { return Reader(*this, frame).line(); }

Lines Transcript::lines(std::vector<Frame> const& frames) {
  Lines result;
  for (Frame const& frame : frames) {
    result.push_back(line(frame));
  }
  return result;
}

}  // namespace Support
