/*
 * Tests TRttiUtil's class registry. A registered class can be created by its qualified name and
 * cast to a base, and registering it twice is accepted. An unknown name throws, and so does
 * creating a class that does not derive from the requested base; that cast error names the real
 * type.
 */
#include <gtest/gtest.h>

#include "base/RttiUtil.h"

namespace qb {
namespace {

class TRttiBase : public TObject {};
class TRttiDerived : public TRttiBase {};
class TRttiOther : public TObject {};

TEST(RttiUtil, CreatesRegisteredClassesByQualifiedName) {
  TRttiUtil::RegisterClass<TRttiDerived>();
  EXPECT_TRUE(TRttiUtil::IsRegistered("URttiDerived.TRttiDerived"));
  auto object = TRttiUtil::Create<TRttiBase>("URttiDerived.TRttiDerived");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->ClassName(), "TRttiDerived");
  TRttiUtil::RegisterClass<TRttiDerived>();  // twice is harmless
  EXPECT_NE(TRttiUtil::CreateObject("URttiDerived.TRttiDerived"), nullptr);
}

TEST(RttiUtil, UnknownNameAndWrongClass) {
  try {
    TRttiUtil::CreateObject("UNoSuch.TNoSuch");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UNoSuch.TNoSuch");
  }
  TRttiUtil::RegisterClass<TRttiOther>();
  try {
    TRttiUtil::Create<TRttiBase>("URttiOther.TRttiOther");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TRttiBase, Real type: TRttiOther");
  }
  // CastTo passes a null pointer through as null.
  EXPECT_EQ(TRttiUtil::CastTo<TRttiBase>(nullptr), nullptr);
}

}  // namespace
}  // namespace qb
