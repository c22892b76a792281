// SPDX-License-Identifier: Apache-2.0
// ListVoidPtr operation sequences on two lists, checked against std::deque,
// misuse included: indexes at and past the end for GetItem and Erase,
// PopFront on an empty list, copies, assignment both ways and to itself.
// After every operation the ring's layout must hold together (capacity a
// multiple of 16, count within it, head inside it, storage exactly when
// there is capacity) and every item must match the model.
//
// Interleaved with them, the other list of the library: a MessageDstList
// of at most four destinations, checked against a vector, misuse included
// (pushing onto a full list, removing what is not held, CallAndPopFront on
// an empty list, which must call nothing and change nothing).

#include <KelvoBaseLib/ListVoidPtr.h>
#include <KelvoBaseLib/Shareable.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "FuzzInput.h"

namespace KelvoBaseLib {

// What the fuzzer needs of the ring's layout. The list's own tests have a
// fuller view under the same name, in their own binaries (theirs brings in
// GoogleTest, which the fuzzer does not link).
struct ListVoidPtrTestPeer {
  static std::uint32_t Head(const ListVoidPtr& list) { return list.head_; }
  static std::uint32_t Capacity(const ListVoidPtr& list) {
    return list.capacity_;
  }
  static const void* Storage(const ListVoidPtr& list) { return list.storage_; }
};

}  // namespace KelvoBaseLib

namespace {

using KelvoBaseLib::IMessageHandler;
using KelvoBaseLib::ListVoidPtr;
using KelvoBaseLib::Message;
using KelvoBaseLib::MessageDst;
using KelvoBaseLib::MessageDstList;
using KelvoBaseLib::Result;
using Peer = KelvoBaseLib::ListVoidPtrTestPeer;
using Model = std::deque<void*>;

constexpr std::size_t kMaxItems = 300;  // enough for many growths

void Check(bool condition) {
  if (!condition) std::abort();
}

void* ItemFrom(std::uint16_t n) {
  // Null is a valid item too.
  return n % 32 == 0 ? nullptr
                     : reinterpret_cast<void*>(static_cast<std::uintptr_t>(n));
}

void CheckList(const ListVoidPtr& list, const Model& model) {
  const std::uint32_t capacity = Peer::Capacity(list);
  Check(list.GetCount() == model.size());
  Check(list.IsEmpty() == model.empty());
  Check(capacity % 16 == 0);
  Check(list.GetCount() <= capacity);
  Check(capacity == 0 ? Peer::Head(list) == 0 : Peer::Head(list) < capacity);
  Check((Peer::Storage(list) != nullptr) == (capacity != 0));
  for (std::size_t i = 0; i < model.size(); ++i) {
    Check(list.GetItem(static_cast<unsigned int>(i)) == model[i]);
  }
  // Past the end: null, through both overloads.
  const unsigned int count = list.GetCount();
  Check(list.GetItem(count) == nullptr);
  Check(list.GetItem(count + 16) == nullptr);
  Check(list.GetItem(0xFFFFFFFFu) == nullptr);
  ListVoidPtr& mutableList = const_cast<ListVoidPtr&>(list);
  Check(mutableList.GetItem(count) == nullptr);
}

// A copy holds the items from slot 0, 16 slots per started 16 items.
void CheckFreshCopy(const ListVoidPtr& copy, const Model& model) {
  CheckList(copy, model);
  Check(Peer::Head(copy) == 0);
  Check(Peer::Capacity(copy) == (model.size() + 15) / 16 * 16);
}

// Records the context of every call, in order.
class RecordingHandler : public IMessageHandler {
 public:
  void HandleMessage(std::uintptr_t context, Message* message) override {
    calls.push_back(context);
    messages.push_back(message);
  }
  std::vector<std::uintptr_t> calls;
  std::vector<Message*> messages;
};

using DestinationModel = std::vector<MessageDst>;

void CheckDestinations(const MessageDstList& list,
                       const DestinationModel& model) {
  Check(list.count == static_cast<std::int32_t>(model.size()));
  Check(list.IsEmpty() == model.empty());
  for (std::size_t i = 0; i < model.size(); ++i) {
    Check(list.entries[i] == model[i]);
  }
}

// One operation on the destination list, chosen and fed by `what`.
void DestinationStep(std::uint8_t what, MessageDstList& list,
                     DestinationModel& model, RecordingHandler* handlers) {
  // Few contexts and two handlers, so that equal destinations recur.
  const MessageDst destination(what % 3, &handlers[(what >> 2) & 1]);
  Message message(&list, what, 0, false);
  for (int h = 0; h < 2; ++h) {
    handlers[h].calls.clear();
    handlers[h].messages.clear();
  }
  std::vector<std::uintptr_t> expected[2];
  switch ((what >> 3) % 4) {
    case 0: {
      const bool room = model.size() < MessageDstList::CAPACITY;
      const Result pushed = list.Push(destination);
      Check(pushed.GetCode() == (room ? Result::OK : Result::NO_MORE_ENTRY));
      Check(pushed.GetDescription() == nullptr);
      if (room) model.push_back(destination);
      break;
    }
    case 1: {
      std::size_t i = 0;
      while (i < model.size() && !(model[i] == destination)) ++i;
      const Result removed = list.Remove(destination);
      Check(removed.GetCode() ==
            (i < model.size() ? Result::OK : Result::INVALID_ARGUMENT));
      if (i < model.size()) model.erase(model.begin() + i);
      break;
    }
    case 2:
      // On an empty list: nothing is called, nothing changes.
      if (!model.empty()) {
        const MessageDst& last = model.back();
        expected[last.handler == &handlers[1]].push_back(last.context);
        model.pop_back();
      }
      list.CallAndPopFront(&message);
      break;
    default:
      for (std::size_t i = model.size(); i-- > 0;) {
        expected[model[i].handler == &handlers[1]].push_back(model[i].context);
      }
      list.CallAll(&message);
      break;
  }
  for (int h = 0; h < 2; ++h) {
    Check(handlers[h].calls == expected[h]);
    for (Message* seen : handlers[h].messages) Check(seen == &message);
  }
  CheckDestinations(list, model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput input(data, size);
  std::unique_ptr<ListVoidPtr> lists[2] = {
      std::unique_ptr<ListVoidPtr>(new ListVoidPtr),
      std::unique_ptr<ListVoidPtr>(new ListVoidPtr)};
  Model models[2];
  RecordingHandler handlers[2];
  MessageDstList destinations;
  DestinationModel destinationModel;

  for (int step = 0; step < 400 && !input.Empty(); ++step) {
    const std::uint8_t op = input.Take<std::uint8_t>();
    const int which = op & 1;
    ListVoidPtr& list = *lists[which];
    Model& model = models[which];
    if ((op >> 1) % 10 == 9) {
      DestinationStep(input.Take<std::uint8_t>(), destinations,
                      destinationModel, handlers);
      continue;
    }
    switch ((op >> 1) % 10) {
      case 0:
      case 1: {
        // Pushes in runs, so that the lists grow and wrap.
        const int run = 1 + input.Take<std::uint8_t>() % 24;
        for (int i = 0; i < run && model.size() < kMaxItems; ++i) {
          void* item = ItemFrom(input.Take<std::uint16_t>());
          const bool front = ((op >> 1) % 10) == 1;
          const Result pushed =
              front ? list.PushFront(item) : list.PushBack(item);
          Check(pushed.IsOK() && pushed.GetDescription() == nullptr);
          if (front) {
            model.push_front(item);
          } else {
            model.push_back(item);
          }
        }
        break;
      }
      case 2: {
        const int run = 1 + input.Take<std::uint8_t>() % 24;
        for (int i = 0; i < run; ++i) {
          void* popped = list.PopFront();
          if (model.empty()) {
            Check(popped == nullptr);  // misuse: nothing changes
          } else {
            Check(popped == model.front());
            model.pop_front();
          }
        }
        break;
      }
      case 3: {
        // Any index: in range, at the end, or far past it.
        const std::uint16_t raw = input.Take<std::uint16_t>();
        unsigned int index = raw;
        if (raw % 4 == 0) index = static_cast<unsigned int>(model.size());
        if (raw % 4 == 1) index = 0xFFFFFFFFu - raw;
        if (raw % 4 == 2 && !model.empty()) index = raw % model.size();
        list.Erase(index);
        if (index < model.size()) model.erase(model.begin() + index);
        break;
      }
      case 4: {
        ListVoidPtr copy(list);
        CheckFreshCopy(copy, model);
        if (!model.empty()) {
          // Storage of its own: changing one leaves the other.
          (void)copy.PopFront();
          Check(list.GetCount() == model.size());
        }
        break;
      }
      case 5: {
        *lists[which] = *lists[which ^ 1];
        models[which] = models[which ^ 1];
        CheckList(*lists[which ^ 1], models[which ^ 1]);
        break;
      }
      case 6: {
        ListVoidPtr& self = list;
        list = self;  // changes nothing
        break;
      }
      case 7:
        // A new list in place of the old one.
        lists[which].reset(new ListVoidPtr);
        model.clear();
        break;
      default: {
        const unsigned int index = input.Take<std::uint16_t>();
        void* expected = index < model.size() ? model[index] : nullptr;
        Check(list.GetItem(index) == expected);
        break;
      }
    }
    CheckList(*lists[which], models[which]);
  }
  return 0;
}
