#pragma once

#include <span>

#include "orvane/orvane.h"

namespace Fuzz {

/// A type that can be read from text.
struct Parser {
  Kiv::KivType const* type;
  /// Compares the values themselves, since a faulty writer gives two values one text.
  bool (*areEqual)(Kiv::GenericIf const& a, Kiv::GenericIf const& b);
};

/// All of them. An input of the text fuzzer is an index into these, in one byte, and a text.
std::span<Parser const> parsers();

/// The value that `text` denotes; null if the parser refuses it.
Kiv::Ptr<Kiv::GenericIf> parse(Parser const& parser, Kiv::String8 const& text);

/// References to entities that live as long as the process. They read the same in every process
/// that asks for them before it does anything else.
std::vector<Kiv::String8> const& livingReferences();

}  // namespace Fuzz
