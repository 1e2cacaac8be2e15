// Dated backup copies: the name for a given moment, and a copy that never
// overwrites another made in the same second.
#include "doorkit/backup_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/door_test_support.h"

namespace {

TEST(BackupCopyTest, TheNameCarriesTheLocalDateAndTimeAndTheAttempt) {
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz ? old_tz : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::time_t when = 1798235716;  // 2026-12-25 21:55:16 UTC
  EXPECT_EQ(BackupName("people.dat", when), "people.dat.bak-20261225-215516");
  EXPECT_EQ(BackupName("dlog12.dat", when, 1), "dlog12.dat.bak-20261225-215516");
  EXPECT_EQ(BackupName("people.dat", when, 2), "people.dat.bak-20261225-215516-2");
  if (old_tz) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(BackupCopyTest, ACopyMadeInTheSameSecondTakesTheNextNameAndOverwritesNothing) {
  WorkFolder folder;
  // Both seconds the copy may be made in already have a first copy.
  const std::time_t now = std::time(nullptr);
  for (const std::time_t t : {now, now + 1}) folder.Write(BackupName("people.dat", t), "older");
  const BackupCopy copy = KeepBackupCopy("people.dat", "the members");
  ASSERT_EQ(copy.Error, 0);
  const std::string& name = copy.Name;
  EXPECT_TRUE(name == BackupName("people.dat", now, 2) ||
              name == BackupName("people.dat", now + 1, 2))
      << name;
  EXPECT_EQ(folder.Slurp(name), "the members");
  for (const std::time_t t : {now, now + 1}) {
    EXPECT_EQ(folder.Slurp(BackupName("people.dat", t)), "older");
  }
}

}  // namespace
