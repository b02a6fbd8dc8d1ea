// Loads the program strings and the English catalog before any unit test runs,
// so every test can look texts up as the program does after start-up.
#include <gtest/gtest.h>

#include "texts/catalog.h"

namespace {

class TextsEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(loadProgramStrings(), 1) << "the program strings do not load";
    setCurrentLanguage(2);
    ASSERT_EQ(loadLanguageCatalog(), 1) << "the English catalog does not load";
  }
};

testing::Environment* const textsEnvironment = testing::AddGlobalTestEnvironment(new TextsEnvironment);

}  // namespace
