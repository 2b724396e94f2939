// The collaboration board: its edge cases as one table over three
// participants, deliveries that change the board while they run, 64-bit
// values, publication taken over, fixed point, the neuron adapters and the
// event pass of long computations.
#include <gtest/gtest.h>

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Neuron.h"
#include "scanner/pipeline/TransformMap.h"
#include "tests/support/scan/ScriptedEvents.h"
#include "tests/support/scan/TableParticipant.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the collaboration board through small participants and compares what they hear, in exact
// order, with an expected log. In the edge-case table a row's action runs on a fresh board with
// three logging participants, whose reactions can post, subscribe, cancel or destroy one another
// while a delivery is still under way. The remaining tests use table participants to check how
// values, records and fixed-point numbers cross the board, how neurons pass calls to their owner,
// and when a pending event is taken.
constexpr COLLAB_MSG kId = 20001;
constexpr COLLAB_MSG kOther = 20002;

using Log = std::vector<std::string>;

// A participant that logs what reaches it and may act on a notification.
class Actor : public cCollaborator {
 public:
  // The log is borrowed and must outlive the participant, because the destructor still writes to
  // it.
  Actor(cCollabMap* board, std::string name, Log* log)
      : cCollaborator(board), fName(std::move(name)), fLog(log) {}
  ~Actor() override { fLog->push_back(fName + " gone"); }

  // One value serves all identifiers: whichever was put last is what a read gets.
  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG) override { return fValue; }
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override {
    fLog->push_back(fName + " put " + std::to_string(id) + "=" + std::to_string(value));
    fValue = value;
  }
  void CoReceiveMessage(COLLAB_MSG id) override {
    fLog->push_back(fName + " " + std::to_string(id));
    if (fReact) {
      // The reaction runs from a local copy, since it may replace fReact or destroy this
      // participant. A one-shot reaction is cleared before the call, so a nested delivery to the
      // same participant logs but does not react again. Nothing here may touch a member after the
      // call.
      auto react = fReact;
      if (fOnce) fReact = nullptr;
      react(id);
    }
  }

  COLLAB_VALUE fValue = 0;
  std::function<void(COLLAB_MSG)> fReact;
  bool fOnce = true;

 private:
  std::string fName;
  Log* fLog;
};

// The participants are declared last and so destroyed first, while the board they leave and the
// log they write to still exist. Their closing entries come after the row's comparison and do not
// disturb it.
struct Board {
  Board() {
    a = std::make_unique<Actor>(&board, "A", &log);
    b = std::make_unique<Actor>(&board, "B", &log);
    c = std::make_unique<Actor>(&board, "C", &log);
  }
  cCollabMap board;
  Log log;
  std::unique_ptr<Actor> a, b, c;
};

struct Row {
  const char* name;
  std::function<void(Board&)> act;
  Log expected;
};

TEST(BoardTest, EdgeCases) {
  const Row rows[] = {
      {"a read of what nobody publishes is 0 and leaves the output alone",
       [](Board& t) {
         COLLAB_VALUE out = 7;
         // The subscription makes the identifier known without giving it a publisher. The output
         // keeps its 7 and the rectangle its bottom, the third constructor argument, 3.
         t.a->CoSubscribe(kId);
         t.log.push_back(std::to_string(t.b->CoGetValue(kId, &out)) + " " + std::to_string(out));
         Trect rect(1, 2, 3, 4);
         t.b->CoGetValue(kId, static_cast<TrectBase*>(&rect));
         t.log.push_back(std::to_string(rect.bottom));
         t.log.push_back(std::to_string(t.b->CoGetDouble(kOther)));
       },
       {"0 7", "3", "0.000000"}},
      {"a put without publisher is kept by nobody; a post reaches every subscriber",
       [](Board& t) {
         t.a->CoSubscribe(kId);
         t.b->CoSubscribe(kId);
         // The put answers true because a subscriber has made the identifier known, yet it
         // notifies nobody: the two entries after "true" come from the post.
         t.log.push_back(t.c->CoPutValue(kId, 5) ? "true" : "false");
         t.c->CoPostMessage(kId);
       },
       {"true", "B 20001", "A 20001"}},
      {"a put of an identifier never seen is refused",
       [](Board& t) {
         // With neither publisher nor subscriber the put answers false, and the post, the
         // withdrawal and the cancellation must pass without any effect on the log.
         t.log.push_back(t.c->CoPutValue(kId, 5) ? "true" : "false");
         t.c->CoPostMessage(kId);
         t.c->CoUnPublish(kId);
         t.c->CoCancelSubscription(kId);
       },
       {"false"}},
      {"two subscriptions hear twice; one cancel removes both",
       [](Board& t) {
         t.a->CoSubscribe(kId);
         t.a->CoSubscribe(kId);
         t.b->CoPostMessage(kId);
         t.a->CoCancelSubscription(kId);
         t.b->CoPostMessage(kId);
       },
       {"A 20001", "A 20001"}},
      {"subscribers hear in the reverse order of subscription",
       [](Board& t) {
         t.a->CoSubscribe(kId);
         t.b->CoSubscribe(kId);
         t.c->CoSubscribe(kId);
         t.a->CoPostMessage(kId);
       },
       {"C 20001", "B 20001", "A 20001"}},
      {"a post tells the publisher first; a publisher that subscribes hears twice",
       [](Board& t) {
         t.b->CoSubscribe(kId);
         t.a->CoSubscribe(kId);
         t.a->CoPublish(kId);
         // Publishing an identifier that already has subscribers notifies them, so those entries
         // are removed before the post under test.
         t.log.clear();
         t.c->CoPostMessage(kId);
       },
       {"A 20001", "A 20001", "B 20001"}},
      {"a put goes to the publisher, then to the subscribers",
       [](Board& t) {
         t.a->CoPublish(kId);
         t.b->CoSubscribe(kId);
         t.log.push_back(t.c->CoPutValue(kId, -3) ? "true" : "false");
         // The subscribers' notification carries no value. A reader fetches it from the publisher,
         // which took the put first and therefore already answers -3.
         t.log.push_back(std::to_string(t.c->CoGetValue(kId)));
       },
       {"A put 20001=-3", "B 20001", "true", "-3"}},
      {"publishing a known identifier tells its subscribers; a new one nobody",
       [](Board& t) {
         t.a->CoPublish(kOther);
         t.b->CoSubscribe(kId);
         t.c->CoSubscribe(kId);
         t.a->CoPublish(kId);
       },
       {"C 20001", "B 20001"}},
      {"subscribe-and-update hears another's publication, not its own",
       [](Board& t) {
         t.a->CoPublish(kId);
         // A already publishes the identifier itself and hears nothing, B learns that a value
         // exists, and C's identifier has no publisher to report.
         t.a->CoSubscribeAndUpdate(kId);
         t.b->CoSubscribeAndUpdate(kId);
         t.c->CoSubscribeAndUpdate(kOther);
       },
       {"B 20001"}},
      {"a publication taken over stays with the new publisher",
       [](Board& t) {
         t.a->CoPublish(kId);
         t.b->CoPublish(kId);
         // A no longer holds the publication, so its withdrawal must leave B's in place; B's own
         // withdrawal is what frees the identifier.
         t.a->CoUnPublish(kId);
         t.log.push_back(t.c->IsPublished(kId) ? "published" : "free");
         t.b->CoUnPublish(kId);
         t.log.push_back(t.c->IsPublished(kId) ? "published" : "free");
       },
       {"published", "free"}},
      {"a participant that goes leaves every record and publication",
       [](Board& t) {
         t.a->CoPublish(kId);
         t.a->CoSubscribe(kId);
         t.a->CoSubscribe(kOther);
         t.b->CoPublish(kOther);
         t.a->CoPublish(kOther);  // taken back
         t.c->CoPublish(kOther);  // and over
         t.log.clear();
         // A leaves two subscriptions and one live publication behind. The identifier C took over
         // must stay published, and the last post reaches C as its publisher but no record of A.
         t.a.reset();
         t.log.push_back(t.b->IsPublished(kId) ? "published" : "free");
         t.log.push_back(t.b->IsPublished(kOther) ? "published" : "free");
         t.b->CoPostMessage(kId);
         t.b->CoPostMessage(kOther);
       },
       {"A gone", "free", "published", "C 20002"}},
      {"a receiver that cancels its record: the rest are told once",
       [](Board& t) {
         t.a->CoSubscribe(kId);
         t.b->CoSubscribe(kId);
         t.c->CoSubscribe(kId);
         // B's record is removed while the delivery stands on it. The walk must still reach A, and
         // the second post finds C and A alone.
         t.b->fReact = [&t](COLLAB_MSG id) { t.b->CoCancelSubscription(id); };
         t.a->CoPostMessage(kId);
         t.a->CoPostMessage(kId);
       },
       {"C 20001", "B 20001", "A 20001", "C 20001", "A 20001"}},
      {"a receiver that destroys the next subscriber: it is not told",
       [](Board& t) {
         t.a->CoSubscribe(kId);
         t.b->CoSubscribe(kId);
         t.c->CoSubscribe(kId);
         // C is told first, being the newest record, and destroys B, which is next in line. The
         // delivery must look up the next record after the call returns, or it would call a
         // destroyed participant.
         t.c->fReact = [&t](COLLAB_MSG) { t.b.reset(); };
         t.a->CoPostMessage(kId);
       },
       {"C 20001", "B gone", "A 20001"}},
      {"a receiver that destroys the sender: the others are still told",
       [](Board& t) {
         t.a->CoSubscribe(kId);
         t.c->CoSubscribe(kId);
         // The sender is gone before its own post has finished, so the rest of the delivery cannot
         // depend on it.
         t.c->fReact = [&t](COLLAB_MSG) { t.b.reset(); };
         t.b->CoPostMessage(kId);
       },
       {"C 20001", "B gone", "A 20001"}},
      {"a subscriber that destroys the publisher during its put",
       [](Board& t) {
         t.a->CoPublish(kId);
         t.b->CoSubscribe(kId);
         t.c->CoSubscribe(kId);
         t.c->fReact = [&t](COLLAB_MSG) {
           t.a.reset();
           // This nested put finds subscribers but no publisher, so it adds nothing to the log;
           // the entry for B comes from the outer put, which goes on after its publisher has gone.
           t.b->CoPutValue(kId, 9);  // no publisher now
         };
         t.b->CoPutValue(kId, 1);
         t.log.push_back(t.b != nullptr && !t.b->IsPublished(kId) ? "free" : "?");
       },
       {"A put 20001=1", "C 20001", "A gone", "B 20001", "free"}},
      {"a receiver that subscribes anew is told from the next delivery on",
       [](Board& t) {
         t.a->CoSubscribe(kId);
         // Records are told newest first, so C's new record goes ahead of A's. The running
         // delivery has passed that place, and the next one starts with C.
         t.a->fReact = [&t](COLLAB_MSG id) { t.c->CoSubscribe(id); };
         t.b->CoPostMessage(kId);
         t.b->CoPostMessage(kId);
       },
       {"A 20001", "C 20001", "A 20001"}},
      {"a record added while the publisher takes a put hears from the next delivery on",
       [](Board& t) {
         t.a->CoPublish(kId);
         t.b->CoSubscribe(kId);
         t.a->fReact = nullptr;
         struct Subscriber : Actor {
           using Actor::Actor;
           void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override {
             Actor::CoPublisherPutValue(id, value);
             // The new record is added before the subscribers are told, so the put must settle
             // which records it will tell before it calls the publisher. Otherwise C would already
             // hear the first put.
             if (fJoin) fJoin->CoSubscribe(id);
             fJoin = nullptr;
           }
           cCollaborator* fJoin = nullptr;
         };
         // The replacement is built before the old A is destroyed, and its publication notifies B.
         // Both leave entries, which the clear below removes.
         t.a = std::make_unique<Subscriber>(&t.board, "P", &t.log);
         t.a->CoPublish(kId);
         static_cast<Subscriber*>(t.a.get())->fJoin = t.c.get();
         t.log.clear();
         t.b->CoPutValue(kId, 1);
         t.b->CoPutValue(kId, 2);
       },
       {"P put 20001=1", "B 20001", "P put 20001=2", "C 20001", "B 20001"}},
      {"a record cancelled inside a nested delivery is kept until the outer one passes it",
       [](Board& t) {
         t.a->CoSubscribe(kId);
         t.b->CoSubscribe(kId);
         t.c->CoSubscribe(kId);
         t.b->fReact = [&t](COLLAB_MSG id) { t.b->CoPostMessage(id); };
         // B reacts by posting again, and the inner delivery reaches A, which cancels B's record
         // while the outer delivery still stands on it. The record must stay linked until then, so
         // that the outer walk can go on to A: the log ends with A from the inner and A from the
         // outer post.
         t.a->fReact = [&t](COLLAB_MSG id) { t.b->CoCancelSubscription(id); };
         t.c->CoPostMessage(kId);
       },
       {"C 20001", "B 20001", "C 20001", "B 20001", "A 20001", "A 20001"}},
      {"puts nested three deep each reach every record once",
       [](Board& t) {
         t.a->CoPublish(kId);
         t.b->CoSubscribe(kId);
         t.c->CoSubscribe(kId);
         // B has to react at each depth, so its reaction is not one-shot; the test for depth 3 is
         // what ends the nesting.
         t.b->fOnce = false;
         t.b->fReact = [&t](COLLAB_MSG id) {
           const COLLAB_VALUE depth = t.a->fValue;
           // B's record is the oldest and is told last, so C has heard a put before B starts the
           // next. The values 1, 2 and 3 give three groups of publisher, C and B.
           if (depth < 3) t.b->CoPutValue(id, depth + 1);
         };
         t.c->CoPutValue(kId, 1);
       },
       {"A put 20001=1", "C 20001", "B 20001", "A put 20001=2", "C 20001", "B 20001",
        "A put 20001=3", "C 20001", "B 20001"}},
  };
  for (const Row& row : rows) {
    Board t;
    row.act(t);
    EXPECT_EQ(t.log, row.expected) << row.name;
  }
}

TEST(BoardTest, ValuesCarryPointersWholeAndIntegersInTheLowWord) {
  cCollabMap board;
  orv_test::TableParticipant publisher(&board);
  orv_test::TableParticipant reader(&board);
  const COLLAB_VALUE high = COLLAB_VALUE(0x0000123456789ABCLL);
  publisher.Set(kId, high);
  EXPECT_EQ(reader.CoGetValue(kId), high);
  publisher.Set(kId, -5);  // a 32-bit value, sign-extended
  EXPECT_EQ(reader.CoGetValue(kId), -5);
  EXPECT_EQ(CollabInt(reader.CoGetValue(kId)), -5);
  publisher.Set(kOther, COLLAB_VALUE(0x7FFF00000001LL));
  // The low 32 bits of 0x7FFF00000001 are 1; CollabInt drops the upper part, which a pointer would
  // need.
  EXPECT_EQ(CollabInt(reader.CoGetValue(kOther)), 1);
  reader.CoPutDouble(kId, -1.5);
  EXPECT_EQ(reader.CoGetDouble(kId), -1.5);
  // A double crosses the board as 16.16 fixed point: -1.5 x 65536 = -98304.
  EXPECT_EQ(publisher.fPuts.back(), std::make_pair(kId, COLLAB_VALUE(-98304)));
}

TEST(BoardTest, TypedReadsCopyThePublishersRecord) {
  cCollabMap board;
  TransformMap map;
  map.type(kTypeRGB16);
  map.width(33);
  Trect rect(10, 20, 30, 40);
  Tpoint point(-7, 9);
  double reals[18];
  for (int i = 0; i < 18; ++i) reals[i] = i / 4.0;
  std::int32_t words[3] = {-1, 2, 3};
  // The table holds the addresses of the locals above, not copies, so they must outlive the reads.
  // Their identifiers have to match the type of the record that is read.
  orv_test::TableParticipant publisher(&board, {{20024, CollabAddress(&rect)},
                                                {20100, CollabAddress(&map)},
                                                {20101, CollabAddress(&point)},
                                                {20286, CollabAddress(reals)},
                                                {20287, CollabAddress(words)}});
  orv_test::TableParticipant reader(&board);
  Trect copy;
  reader.CoGetValue(20024, static_cast<TrectBase*>(&copy));
  EXPECT_TRUE(copy.EqualRect(rect));
  TransformMap mapCopy;
  reader.CoGetValue(20100, &mapCopy);
  EXPECT_EQ(mapCopy.fWidth, 33);
  // 33 pixels x 3 samples x 2 bytes = 198, so the derived row size arrives with the copy.
  EXPECT_EQ(mapCopy.fBytesPerRow, 198);
  Tpoint pointCopy;
  reader.CoGetValue(20101, &pointCopy);
  EXPECT_EQ(pointCopy.qd.h, -7);
  EXPECT_EQ(pointCopy.qd.v, 9);
  double realsCopy[18] = {};
  reader.CoGetValue(20285, realsCopy, 18);
  EXPECT_EQ(realsCopy[17], 0.0);  // nobody publishes 20285
  // The count is the caller's: nine of the 18 published reals are copied, and element 9 keeps the
  // zero it started with.
  reader.CoGetValue(20286, realsCopy, 9);
  EXPECT_EQ(realsCopy[8], 8 / 4.0);
  EXPECT_EQ(realsCopy[9], 0.0);  // the reader's buffer past the record's nine
  std::int32_t wordsCopy[3] = {};
  reader.CoGetValue(20287, wordsCopy, 3);
  EXPECT_EQ(wordsCopy[0], -1);
  EXPECT_EQ(wordsCopy[2], 3);
  Tpixel pixel;
  pixel.x = 4;
  reader.CoPutValue(20118, pixel);  // nobody publishes it: still true
  // Nothing here publishes or subscribes to this identifier. The integer put in the table above
  // answers false in that situation, while the pixel put is expected to answer true.
  EXPECT_TRUE(reader.CoPutValue(20118, pixel));
}

TEST(BoardTest, FixedPointConversions) {
  struct Row {
    double x;
    std::int32_t fix;
  };
  // The conversion multiplies by 65536, cuts towards zero and clamps to the 32-bit range. -0.00001
  // gives about -0.66 and becomes 0, not -1; 32768 is one step beyond the largest value and is
  // held at 0x7FFFFFFF, while -32768 fits exactly.
  const Row rows[] = {{1.5, 98304},
                      {-0.00001, 0},
                      {40000.0, 0x7FFFFFFF},
                      {-40000.0, std::int32_t(0x80000000u)},
                      {32767.99998474121, 0x7FFFFFFF},
                      {32768.0, 0x7FFFFFFF},
                      {-32768.0, std::int32_t(0x80000000u)},
                      {-1.25, -81920}};
  for (const Row& row : rows) EXPECT_EQ(DoubleToFix(row.x), row.fix) << row.x;
  EXPECT_EQ(FloatToFix(-1.5f), -98304);
  // Unlike the double conversion, this one rounds: 1.00001 x 65536 is about 65536.66 and becomes
  // 65537.
  EXPECT_EQ(FloatToFix(1.00001f), 65537);
  EXPECT_EQ(FloatToFix(1e20f), 0x7FFFFFFF);
  EXPECT_EQ(FixToDouble(-98304), -1.5);
  EXPECT_EQ(FixToFloat(98304), 1.5f);
}

// The owner of a neuron.
struct Owner {
  void Receive(COLLAB_MSG id) { heard.push_back(id); }
  COLLAB_VALUE Get(COLLAB_MSG id) { return id + 1; }
  void Put(COLLAB_MSG id, COLLAB_VALUE value) { puts.push_back(id + value); }
  std::vector<COLLAB_MSG> heard;
  std::vector<COLLAB_VALUE> puts;
};

TEST(BoardTest, NeuronsForwardToTheirOwner) {
  cCollabMap board;
  Owner owner;
  Neuron<Owner> neuron(&board, &owner, &Owner::Receive, &Owner::Get, &Owner::Put);
  // A neuron without an owner can still publish. Reads then answer 0 and puts are accepted without
  // being passed on.
  Neuron<Owner> mute(&board, nullptr, &Owner::Receive, &Owner::Get, &Owner::Put);
  orv_test::TableParticipant other(&board);
  neuron.publish(kId);
  neuron.subscribe(kOther);
  EXPECT_EQ(other.CoGetValue(kId), kId + 1);
  other.CoPutValue(kId, 10);
  other.CoPostMessage(kOther);
  EXPECT_EQ(owner.puts, std::vector<COLLAB_VALUE>{kId + 10});
  EXPECT_EQ(owner.heard, std::vector<COLLAB_MSG>{kOther});
  // This takes the publication over from the first neuron, so the read and the put that follow are
  // answered by the neuron without an owner.
  mute.publish(kId);
  EXPECT_EQ(neuron.getValue(kId), 0);
  EXPECT_TRUE(neuron.putValue(kId, 1));
  neuron.unPublish(kId);  // mute holds it now
  EXPECT_TRUE(other.IsPublished(kId));
}

TEST(BoardTest, ClearMessageQueueTakesOneEventInFinalPassesOnly) {
  struct Row {
    COLLAB_VALUE preview;
    std::size_t left;
  };
  // Two events are queued. The final pass (preview 0) takes one and leaves one; the preview pass
  // leaves both.
  const Row rows[] = {{0, 1}, {1, 2}};
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant geometry(&board, {{kIMisPreview, row.preview}});
    orv_test::ScriptedEvents events;
    events.Add(keyDown, '.', cmdKey).Add(mouseDown);
    ClearMessageQueue clear(&geometry);
    clear();
    EXPECT_EQ(events.Remaining(), row.left) << row.preview;
  }
}

}  // namespace
