#pragma once

#include "orvane/framework/reflect/generic_if.h"

namespace Kiv {

/// The arguments of a constructor or a function, first to last.
class GenericIf::List : public LinkQueue<GenericIf> {
 public:
  static KivType* _fwkType();
};

/// An argument list as a generic value.
class GenericIf::List_ : public GenericIf {
 public:
  explicit List_(List const& list = {}, bool isConst = false) : GenericIf(isConst), list_(list) {}

  List& list() noexcept { return list_; }
  List const& list() const noexcept { return list_; }

  KivType* type() const override { return List::_fwkType(); }
  String8 strRep() const override;
  Ptr<GenericIf> clone() override { return make<List_>(list_, isConst()); }
  using GenericIf::clone;
  void const* voidPtrIs(KivType const* type) const override;
  using GenericIf::voidPtrIs;

 private:
  List list_;
};

/// An argument list in one line: `argumentList(Name("link"), "Link state")`. A generic value or
/// `nullptr` is entered as it is; anything else is wrapped.
template <class... Arguments>
Ptr<GenericIf::List_> argumentList(Arguments const&... arguments) {
  auto result = make<GenericIf::List_>();
  [[maybe_unused]] auto const append = [&]<class T>(T const& argument) {
    if constexpr (std::is_convertible_v<T, Ptr<GenericIf const>>) {
      result->list().enq(const_cast<GenericIf*>(Ptr<GenericIf const>(argument).ptr()));
    } else {
      result->list().enq(wrap(argument));
    }
  };
  (append(arguments), ...);
  return result;
}

/// Takes typed arguments out of a generic argument list, which it leaves as it is.
class ArgumentReader {
 public:
  /// Raises `TypeException` unless `arguments` is an argument list.
  explicit ArgumentReader(GenericIf const* arguments);

  bool atEnd() const noexcept { return !next_; }

  /// Raises `TypeException` with `name` if the argument is missing or null.
  template <class T>
  T next(char const* name) {
    T value = unwrapOperand<T>(next_ ? next_.ptr() : nullptr, name);
    ++next_;
    return value;
  }

  /// Raises `UnknownArgException` with `callee` if an argument is left over.
  void finish(char const* callee) const;

 private:
  Ptr<GenericIf const> arguments_;
  GenericIf::List::IteratorConst next_;
};

}  // namespace Kiv
