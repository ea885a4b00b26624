// usage: write_seeds DIRECTORY
//
// Writes the fuzzers' starting inputs into DIRECTORY/peer and DIRECTORY/text. They are recorded
// from real connections and real values, so they cannot fall behind the formats.

#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/fuzz/parsers.h"
#include "tests/fuzz/victim.h"
#include "tests/support/raw_peer.h"
#include "tests/support/sample.h"

namespace {

namespace Log = Kiv::NboAttrLog;
using Fuzz::Action;
using Kiv::Connection;
using Kiv::U16;
using Kiv::U32;
using Support::encoded;
using Support::Frame;

/// Larger frames would slow the search down and show nothing that small ones do not.
constexpr std::size_t largestPayload = 256;

class Corpus {
 public:
  explicit Corpus(std::filesystem::path directory) : directory_(std::move(directory)) {
    create_directories(directory_);
  }

  void add(std::size_t firstByte, std::string_view rest) {
    std::ofstream file;
    file.exceptions(std::ios::failbit | std::ios::badbit);
    file.open(directory_ / std::to_string(++size_), std::ios::binary);
    file << static_cast<char>(firstByte) << rest << std::flush;
  }

 private:
  std::filesystem::path directory_;
  int size_ = 0;
};

std::string step(Action action, std::string_view argument = {}) {
  return (std::string(Fuzz::separator) += static_cast<char>(action)) += argument;
}

std::string step(Action action, std::size_t number) {
  return step(action, std::string(1, static_cast<char>(number)));
}

std::string step(Frame const& frame) {
  return step(Action::frame, Support::encodedFrame(frame).substr(Log::lengthSize));
}

/// An honest peer of a victim. The victim's identifiers are the same in every run.
class Recorder {
 public:
  /// With `publishes` it has a configuration of its own, `own`; without, a replica of the victim's.
  explicit Recorder(bool publishes, Kiv::Ptr<Snmp::Config> own = Support::sampleConfig())
      : config(std::move(own)) {
    preamble_ = step(Action::bytes, port_.takeOutput());
    if (publishes) {
      publish(config);
    } else {
      Fuzz::Port victim({Connection::End::accepting, Connection::Access::shared()});
      victim.connection().publish(config);
      port_.feed(victim.takeOutput());
      config = port_.connection().dir()->entity<Snmp::Config>("snmp");
    }
  }

  void publish(Kiv::Ptr<Kiv::Entity> const& root) const { port_.connection().publish(root); }
  Kiv::EntityId id(Kiv::Entity const& entity) const {
    return entity.entityId(port_.connection().out());
  }
  Kiv::EntityId configId() const { return id(*config); }
  std::string const& preamble() const { return preamble_; }

  /// What it has sent since the last call.
  std::vector<Frame> frames() {
    std::string bytes = port_.takeOutput();
    return Support::takeFrames(bytes);
  }

  /// The same as a script, from the start of the stream.
  std::string script() {
    std::string result = preamble_;
    for (Frame const& frame : frames()) {
      result += frame.payload.size() <= largestPayload ? step(frame) : "";
    }
    return result;
  }

  Kiv::Ptr<Snmp::Config> config;

 private:
  Fuzz::Port port_{{Connection::End::connecting, Connection::Access::shared()}};
  std::string preamble_;
};

/// Adds `script` for a writing peer, for a read-only one, and for shared access with a relay.
void addForEachAccess(Corpus& corpus, unsigned setup, std::string_view script) {
  corpus.add(setup | Fuzz::peerWrites, script);
  corpus.add(setup | Fuzz::victimWrites, script);
  corpus.add(setup | Fuzz::peerWrites | Fuzz::victimWrites | Fuzz::victimRelays, script);
}

void addAnnouncements(Corpus& corpus) {
  std::string const whole = Recorder(true).script();
  addForEachAccess(corpus, 0, whole);
  addForEachAccess(corpus, Fuzz::victimPublishes, whole);
  for (auto const& root : std::initializer_list<Kiv::Ptr<Kiv::Entity>>{
           Snmp::configFactory("snmp"), Snmp::sysConfigFactory("system"),
           Snmp::netSnmpConfigFactory("agent"), Snmp::testMibFactory("test"),
           Snmp::statusFactory("status"), Snmp::countersFactory("counters")}) {
    Recorder peer(false);
    peer.publish(root);
    std::string const script = peer.script();
    addForEachAccess(corpus, 0, script + step(Action::reconnect, Fuzz::peerWrites) + script);
  }
}

/// Each change by the peer, amid the same by the victim while the peer is not reading.
void addChanges(Corpus& corpus) {
  for (std::size_t i = 0; i < Fuzz::changes().size(); ++i) {
    Recorder peer(false);
    Fuzz::changes()[i](*peer.config);
    std::string const script = peer.script();
    addForEachAccess(corpus, Fuzz::victimPublishes, script + step(Action::change, i));
    addForEachAccess(corpus, Fuzz::victimPublishes,
                     step(Action::stall) + step(Action::change, i) +
                         step(Action::changeInReactor, i + 1) + script + step(Action::stall, 5) +
                         step(Action::closeInReactor));
  }
}

/// A first transmission that pauses at every member, with a change in the middle.
void addSlowReaders(Corpus& corpus) {
  std::string crawl;
  for (int pause = 0; pause < 30; ++pause) {
    crawl += step(Action::stall, 4);
  }
  std::string const preamble = Recorder(false).preamble();
  for (std::size_t i = 0; i < Fuzz::changes().size(); ++i) {
    std::string const change = step(Action::change, i);
    corpus.add(Fuzz::victimPublishes | Fuzz::victimWrites | Fuzz::peerWrites | Fuzz::peerIsSlow,
               preamble + change + crawl + change + crawl);
  }
}

/// What a peer may send but our own does not, or not to a root of the victim's, or only
/// in large frames.
void addRareMessages(Corpus& corpus) {
  Recorder peer(false);
  Kiv::EntityId const id = peer.configId();
  peer.config->contactIs("ab");
  peer.config->viewIs("new");
  std::vector<Frame> const real = peer.frames();
  Log::MsgHeader const contact = real.at(0).header;
  Frame const& member = real.at(1);

  std::string const wrapper = encoded(U16{8}, U16{0}, member.header.attributeId, U32{0});
  Log::MsgHeader marker = member.header;
  marker.code = Log::MsgHeader::transactionMarker;
  using enum Kiv::StreamAdapter::AttrTransactionType;
  for (std::string const& script : {
           step({marker, encoded(open, U32{0})}) + step({marker, encoded(close, U32{0})}),
           step({contact, encoded(U32{2}, U32{0}) + "a"}) +
               step({contact, encoded(U32{2}, U32{1}) + "b"}),
           step({{id, Kiv::FwkAttr::syncMode}, encoded(U32{2})}) + step(member) +
               step({{id, Kiv::FwkAttr::syncMode}, encoded(U32{1})}),
           step({{id, Kiv::FwkAttr::envelope}, wrapper + member.payload}),
           step({{id, Kiv::FwkAttr::isNondestructing}, encoded(true)}),
           step(Action::bytes, Support::encodedFrame(member)),
       }) {
    addForEachAccess(corpus, Fuzz::victimPublishes, peer.preamble() + script);
  }
}

/// Members that the peer makes nondestructing: one of its own, and one that the victim changes as
/// the peer makes it, and so answers to under the peer's identifier as well as its own. Then they
/// stay, either end deletes them, or the connection ends. None of that is a leak.
void addKeptAlive(Corpus& corpus) {
  Recorder peer(true, Snmp::configFactory("snmp"));
  // The root alone: the full transmissions behind it would delete the victim's members.
  std::string script = peer.preamble() + step(peer.frames().at(0)) + step(Action::change, 7);
  peer.config->viewIs("system");
  peer.config->viewIs("kept");
  for (Frame const& frame : peer.frames()) {
    script += step(frame);
  }
  for (char const* const name : {"system", "kept"}) {
    script +=
        step({{peer.id(*peer.config->view(name)), Kiv::FwkAttr::isNondestructing}, encoded(true)});
  }
  peer.config->viewDelAll();
  std::string const deleted = peer.script().substr(peer.preamble().size());
  for (std::string const& end : {std::string(), deleted, step(Action::change, 9),
                                 step(Action::reconnect, Fuzz::peerWrites)}) {
    addForEachAccess(corpus, 0, script + end);
    addForEachAccess(corpus, Fuzz::victimPublishes, script + end);
  }
}

/// A member that the peer announces under the identifier by which the victim first knew its own
/// root, which names that root still, as its other name; then the victim deletes the member.
void addNameOfAnother(Corpus& corpus) {
  Recorder peer(true, Snmp::configFactory("snmp"));
  std::string script = peer.preamble() + step(peer.frames().at(0));
  peer.config->groupIs(Snmp::GroupSpec("admins", Snmp::v3));
  for (Frame frame : peer.frames()) {
    if (frame.header.code == Log::MsgHeader::memberAnnouncement) {
      // The identifier closes the announcement. The victim, which accepts, gave its root 3.
      std::string const named = encoded(Kiv::EntityId{3});
      frame.payload.replace(frame.payload.size() - named.size(), named.size(), named);
    }
    script += step(frame);
  }
  script += step(Action::change, Fuzz::changes().size() - 1);  // every group deleted
  addForEachAccess(corpus, Fuzz::victimPublishes, script);
  corpus.add(Fuzz::peerWrites | Fuzz::victimWrites | Fuzz::victimPublishes | Fuzz::peerIsSlow,
             script);
}

/// Each text goes to every parser that takes it.
void addTexts(Corpus& corpus) {
  using Kiv::valueToStrep;
  std::vector<Kiv::String8> texts = Fuzz::livingReferences();
  texts.insert(texts.end(), {valueToStrep(-2.5e-7), valueToStrep(65535), valueToStrep(true),
                             valueToStrep("it's \\ \xff"), valueToStrep("Ethernet3/1/2.7"),
                             Kiv::valueToStrepOfRawPtr(nullptr)});
  for (Fuzz::Parser const& parser : Fuzz::parsers()) {
    if (parser.type->isEnumType()) {
      for (auto const& enumerator : parser.type->attributeQ()) {
        texts.push_back(valueToStrep(enumerator->name()));
      }
    } else if (!parser.type->isEntity()) {
      texts.push_back(parser.type->genericIf(static_cast<void const*>(nullptr), true)->strRep());
    }
  }
  for (std::size_t i = 0; i < Fuzz::parsers().size(); ++i) {
    for (Kiv::String8 const& text : texts) {
      if (parse(Fuzz::parsers()[i], text)) {
        corpus.add(i, text);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_seeds DIRECTORY\n";
    return 2;
  }
  Corpus texts(std::filesystem::path(argv[1]) / "text");
  addTexts(texts);

  Corpus scripts(std::filesystem::path(argv[1]) / "peer");
  addAnnouncements(scripts);
  addChanges(scripts);
  addSlowReaders(scripts);
  addRareMessages(scripts);
  addKeptAlive(scripts);
  addNameOfAnother(scripts);
}
