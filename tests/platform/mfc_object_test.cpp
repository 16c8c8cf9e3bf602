/*
 * Three small classes, each declared with a different runtime-class macro, are checked against the
 * records those macros produce. The tests walk from an object to its record and from there to its
 * base, and build objects from a record. They also look records up by class name, where a class
 * declared only as dynamic is not found.
 */
#include "platform/mfc/mfc_object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Animal : public CObject {
    DECLARE_DYNAMIC(Animal)
};
IMPLEMENT_DYNAMIC(Animal, CObject)

class Dog : public Animal {
    DECLARE_DYNCREATE(Dog)

  public:
    int legs = 4;
};
IMPLEMENT_DYNCREATE(Dog, Animal)

class Cat : public Animal {
    DECLARE_SERIAL(Cat)
};
IMPLEMENT_SERIAL(Cat, Animal, 1)

TEST(MfcObject, RecordsNameTheClassAndItsBases) {
    Dog dog;
    const CObject& asObject = dog;
    EXPECT_EQ(asObject.GetRuntimeClass(), RUNTIME_CLASS(Dog));
    EXPECT_STREQ(RUNTIME_CLASS(Dog)->m_lpszClassName, "Dog");
    EXPECT_EQ(RUNTIME_CLASS(Dog)->m_pBaseClass, RUNTIME_CLASS(Animal));
    EXPECT_EQ(RUNTIME_CLASS(Cat)->m_wSchema, 1u);
    EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(Animal)));
    EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(Cat)));
    // A null record matches no class, so the answer is false and not a crash.
    EXPECT_FALSE(dog.IsKindOf(nullptr));
}

TEST(MfcObject, CreatableClassesAreMadeByRecordAndByName) {
    // CreateObject returns a new heap object that the caller owns, so the unique_ptr deletes it.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(Dog)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(Dog));
    EXPECT_EQ(static_cast<Dog*>(made.get())->legs, 4);
    EXPECT_EQ(CRuntimeClass::FromName("Cat"), RUNTIME_CLASS(Cat));
    EXPECT_EQ(CRuntimeClass::FromName("Animal"), nullptr);  // not creatable, not listed
    EXPECT_EQ(CRuntimeClass::FromName("Nothing"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(Animal)->CreateObject(), nullptr);
}

}  // namespace
