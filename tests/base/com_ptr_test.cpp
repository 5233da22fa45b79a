// The owning interface pointer: every reference it takes is given back exactly once.
#include "base/com_ptr.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/fake_object.h"

namespace dmx::test {
namespace {

TEST(ComPtrTest, CopiesAddAReferenceAndMovesHandItOn) {
  FakeObject object;
  {
    base::ComPtr<IDispatch> first = base::ComPtr<IDispatch>::Attach(&object);
    EXPECT_EQ(object.references, 1u);
    base::ComPtr<IDispatch> copy = first;
    EXPECT_EQ(object.references, 2u);
    base::ComPtr<IDispatch> moved = std::move(first);
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from state is tested
    EXPECT_EQ(moved.Get(), &object);
    EXPECT_EQ(object.references, 2u);
    std::vector<base::ComPtr<IDispatch>> held;
    held.push_back(std::move(moved));
    held.push_back(copy);
    held.resize(8);  // moved again when the vector grows
    EXPECT_EQ(object.references, 3u);
    copy = held[0];  // the same object: nothing changes
    EXPECT_EQ(object.references, 3u);
  }
  EXPECT_EQ(object.references, 0u);
}

TEST(ComPtrTest, SharingAddsAttachingTakesOverDetachingGivesBack) {
  FakeObject object;
  {
    base::ComPtr<IDispatch> shared(&object);
    EXPECT_EQ(object.references, 2u);
    IDispatch* raw = shared.Detach();
    EXPECT_FALSE(shared);
    EXPECT_EQ(object.references, 2u);
    base::ComPtr<IDispatch> attached = base::ComPtr<IDispatch>::Attach(raw);
    EXPECT_EQ(attached->AddRef(), 3u);
    attached->Release();
    attached.Reset();
    EXPECT_FALSE(attached);
  }
  EXPECT_EQ(object.references, 1u);
}

TEST(ComPtrTest, AnOutParameterReleasesWhatWasHeld) {
  FakeObject first;
  FakeObject second;
  base::ComPtr<IDispatch> pointer = base::ComPtr<IDispatch>::Attach(&first);
  IDispatch** place = &pointer;
  EXPECT_EQ(first.references, 0u);
  EXPECT_EQ(*place, nullptr);
  *place = &second;  // as a creation function fills it
  EXPECT_EQ(pointer.Get(), &second);
  pointer = nullptr;
  EXPECT_EQ(second.references, 0u);
}

}  // namespace
}  // namespace dmx::test
