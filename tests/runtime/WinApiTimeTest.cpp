// The Windows time services: file times, system times, the clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/WinApiTime.h"
#include "support/ScopedTimeZone.h"

namespace {

// Joins the two 32-bit halves. The cast comes before the shift because shifting a 32-bit value by
// 32 is undefined.
uint64_t Ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FromTicks(uint64_t ticks) {
  FILETIME ft{};
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// Leaves wDayOfWeek at 0, so the conversions to file times are tested without a correct weekday in
// their input.
SYSTEMTIME Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

// The weekday is not compared, because Fields does not set it; tests that care check it on its
// own.
void ExpectSameFields(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  EXPECT_EQ(a.wYear, b.wYear);
  EXPECT_EQ(a.wMonth, b.wMonth);
  EXPECT_EQ(a.wDay, b.wDay);
  EXPECT_EQ(a.wHour, b.wHour);
  EXPECT_EQ(a.wMinute, b.wMinute);
  EXPECT_EQ(a.wSecond, b.wSecond);
  EXPECT_EQ(a.wMilliseconds, b.wMilliseconds);
}

TEST(FileTimeTest, UnixEpoch) {
  FILETIME ft{};
  TimeToFileTime(0, &ft);
  // File times count steps of 100 ns from 1601-01-01. Up to 1970 that is 134774 days or
  // 11644473600 seconds, times 10000000.
  EXPECT_EQ(Ticks(ft), 116444736000000000ULL);
  TimeToFileTime(0, nullptr);  // ignored

  SYSTEMTIME st{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  ExpectSameFields(st, Fields(1970, 1, 1));
  // Weekdays count from Sunday as 0, so 4 is Thursday.
  EXPECT_EQ(st.wDayOfWeek, 4);
}

TEST(FileTimeTest, SystemTimeRoundTripTable) {
  // Covers the first instant, a fraction (250 ms are 2500000 ticks), a leap day, and the end of
  // year 9999. The 2038 row is 2^31 seconds after 1970, one more than a signed 32-bit time can
  // hold.
  struct {
    SYSTEMTIME fields;
    uint64_t ticks;
    int dayOfWeek;
  } cases[] = {
      {Fields(1601, 1, 1), 0, 1},
      {Fields(1970, 1, 1, 0, 0, 0, 250), 116444736000000000ULL + 2500000, 4},
      {Fields(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ULL, 2},
      {Fields(2038, 1, 19, 3, 14, 8), 137919572480000000ULL, 2},
      {Fields(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ULL, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.fields, &ft));
    EXPECT_EQ(Ticks(ft), c.ticks);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    ExpectSameFields(back, c.fields);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
  }
}

TEST(FileTimeTest, SubMillisecondTicksAreDroppedByTheFields) {
  // 12345678 ticks are 1.2345678 seconds: second 1, millisecond 234, and the remaining 5678 ticks
  // have no field.
  const FILETIME ft = FromTicks(116444736000000000ULL + 12345678);
  SYSTEMTIME st{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wSecond, 1);
  EXPECT_EQ(st.wMilliseconds, 234);
}

TEST(FileTimeTest, FieldsThatNameNoInstantAreRefused) {
  // Each row breaks one limit: month 0 or 13, a day its month lacks (2023 is no leap year), hour
  // 24, minute or second 60, millisecond 1000, or a year outside the accepted range, such as 1600,
  // before the count begins.
  const SYSTEMTIME cases[] = {
      Fields(2024, 0, 1),        Fields(2024, 13, 1),        Fields(2023, 2, 29),
      Fields(2024, 4, 31),       Fields(2024, 1, 0),         Fields(2024, 1, 1, 24),
      Fields(2024, 1, 1, 0, 60), Fields(2024, 1, 1, 0, 0, 60), Fields(2024, 1, 1, 0, 0, 0, 1000),
      Fields(1600, 12, 31),      Fields(0, 1, 1),             Fields(65535, 12, 31),
  };
  for (const auto& st : cases) {
    SCOPED_TRACE(std::to_string(st.wYear) + "-" + std::to_string(st.wMonth) + "-" + std::to_string(st.wDay));
    FILETIME ft = FromTicks(42);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(Ticks(ft), 42u) << "a refused conversion leaves its output";
  }
}

TEST(FileTimeTest, TicksBeyondTheSignedRangeAreRefused) {
  // 2^63, the first value with the top bit set. The outputs hold recognisable values beforehand,
  // to show that a refusal leaves them alone.
  const FILETIME ft = FromTicks(static_cast<uint64_t>(INT64_MAX) + 1);
  SYSTEMTIME st = Fields(1, 2, 3);
  EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wYear, 1);
  FILETIME out = FromTicks(7);
  EXPECT_FALSE(FileTimeToLocalFileTime(&ft, &out));
  EXPECT_FALSE(LocalFileTimeToFileTime(&ft, &out));
  EXPECT_EQ(Ticks(out), 7u);
}

TEST(FileTimeTest, LocalFileTimesFollowTheZoneAndKeepSubSecondTicks) {
  ScopedTimeZone zone(ScopedTimeZone::kCentralEurope);
  // The zone is one hour ahead of UTC in winter and two in summer. The last row also carries the
  // date into the next year.
  struct {
    SYSTEMTIME utc;
    SYSTEMTIME local;
  } cases[] = {
      {Fields(2024, 1, 15, 11, 0, 0, 5), Fields(2024, 1, 15, 12, 0, 0, 5)},
      {Fields(2024, 7, 1, 10, 30, 0, 999), Fields(2024, 7, 1, 12, 30, 0, 999)},
      {Fields(2024, 12, 31, 23, 30), Fields(2025, 1, 1, 0, 30)},
  };
  for (const auto& c : cases) {
    FILETIME utc{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
    // A millisecond has 10000 ticks, so a conversion that went through the SYSTEMTIME fields would
    // lose these 1234; the remainder checked below shows that they survive.
    const uint64_t subTicks = 1234;  // below the millisecond
    utc = FromTicks(Ticks(utc) + subTicks);
    FILETIME local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Ticks(local) % 10000, subTicks);
    SYSTEMTIME fields{};
    ASSERT_TRUE(FileTimeToSystemTime(&local, &fields));
    ExpectSameFields(fields, c.local);
    FILETIME back{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(back), Ticks(utc));
  }
}

TEST(SystemClockTest, CurrentTimesAgreeWithTheFileTimeClock) {
  // In this notation the sign counts westwards, so -5 means five hours ahead of UTC.
  ScopedTimeZone zone("<+05>-5");
  FILETIME before{};
  FILETIME after{};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  // The order matters: both readings must fall between before and after for the limits below to
  // hold.
  GetSystemTimeAsFileTime(&before);
  GetSystemTime(&utc);
  GetLocalTime(&local);
  GetSystemTimeAsFileTime(&after);
  const uint64_t millisecond = 10000;
  const uint64_t fiveHours = 5ULL * 3600 * 10000000;
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
  // The fields stop at milliseconds, so the converted time may lie up to one millisecond before
  // the first reading.
  EXPECT_GE(Ticks(ft) + millisecond, Ticks(before));
  EXPECT_LE(Ticks(ft), Ticks(after));
  ASSERT_TRUE(SystemTimeToFileTime(&local, &ft));
  EXPECT_GE(Ticks(ft) + millisecond, Ticks(before) + fiveHours);
  EXPECT_LE(Ticks(ft), Ticks(after) + fiveHours);
}

TEST(SystemClockTest, TickCountIsTheWallClockInMilliseconds) {
  struct timeval before{};
  struct timeval after{};
  gettimeofday(&before, nullptr);
  const DWORD ticks = GetTickCount();
  gettimeofday(&after, nullptr);
  const auto millis = [](const timeval& tv) {
    return static_cast<DWORD>(static_cast<uint64_t>(tv.tv_sec) * 1000 + static_cast<uint64_t>(tv.tv_usec) / 1000);
  };
  // The count wraps every 2^32 ms, about 49.7 days. Unsigned differences from the first reading
  // stay right across a wrap, and a count taken too early turns into a huge number and fails.
  EXPECT_LE(static_cast<DWORD>(ticks - millis(before)), static_cast<DWORD>(millis(after) - millis(before)));
}

TEST(SystemClockTest, Time32) {
  const time_t before = time(nullptr);
  __time32_t stored = 0;
  const __time32_t now = _time32(&stored);
  EXPECT_EQ(stored, now);
  // The clock may move on between the calls, so limits are checked instead of equality.
  EXPECT_GE(now, before);
  EXPECT_LE(now, time(nullptr));
  EXPECT_EQ(_time32(nullptr) >= now, true);

  // The text and fields depend on the local zone, so it is fixed to UTC before they are compared.
  ScopedTimeZone zone("UTC0");
  const __time32_t epoch = 0;
  EXPECT_STREQ(_ctime32(&epoch), "Thu Jan  1 00:00:00 1970\n");
  const struct tm* fields = _localtime32(&epoch);
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields->tm_year, 70);
  EXPECT_EQ(_ctime32(nullptr), nullptr);
  EXPECT_EQ(_localtime32(nullptr), nullptr);
}

// The clock setter is replaced for every case: no test moves the machine's
// clock.
class SetLocalTimeTest : public ::testing::Test {
 protected:
  // The counters are static and outlive each test object, so they are reset here. The setter in
  // use is remembered first, since TearDown has to put it back.
  void SetUp() override {
    saved_ = gpfnSetTimeOfDay;
    calls_ = 0;
    answer_ = 0;
    gpfnSetTimeOfDay = Record;
  }
  void TearDown() override { gpfnSetTimeOfDay = saved_; }

  // Static, because the hook is a plain function pointer and has no object to go with it. It
  // records the time asked for and returns answer_, by which a test chooses success or failure.
  static int Record(const struct timeval* tv) {
    ++calls_;
    seen_ = *tv;
    return answer_;
  }

  static int calls_;
  static int answer_;
  static struct timeval seen_;

 private:
  int (*saved_)(const struct timeval*) = nullptr;
};
int SetLocalTimeTest::calls_ = 0;
int SetLocalTimeTest::answer_ = 0;
struct timeval SetLocalTimeTest::seen_ = {};

TEST_F(SetLocalTimeTest, SetsWholeSecondsOfTheLocalTime) {
  ScopedTimeZone zone(ScopedTimeZone::kCentralEurope);
  // In July the zone is two hours ahead, so 12:00 local time is 10:00 UTC. The 500 ms are dropped,
  // not rounded.
  const SYSTEMTIME st = Fields(2024, 7, 1, 12, 0, 0, 500);
  EXPECT_TRUE(SetLocalTime(&st));
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(seen_.tv_sec, 1719828000);  // 2024-07-01 10:00:00 UTC
  EXPECT_EQ(seen_.tv_usec, 0);
}

// The setter is reached once and returns -1; that failure has to come through as a false result.
TEST_F(SetLocalTimeTest, RefusalOfTheClockIsAFailure) {
  answer_ = -1;
  const SYSTEMTIME st = Fields(2024, 1, 1);
  EXPECT_FALSE(SetLocalTime(&st));
  EXPECT_EQ(calls_, 1);
}

// February 30 must be caught by the conversion, before the setter is called at all.
TEST_F(SetLocalTimeTest, InvalidFieldsNeverReachTheClock) {
  const SYSTEMTIME st = Fields(2024, 2, 30);
  EXPECT_FALSE(SetLocalTime(&st));
  EXPECT_EQ(calls_, 0);
}

TEST(FileTimeTest, TimesOfAnOpenDescriptor) {
  char path[] = "/tmp/ovfiletimeXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  struct utimbuf times{};
  times.actime = 1000000000;
  times.modtime = 1234567890;
  ASSERT_EQ(utime(path, &times), 0);
  FILETIME access{};
  FILETIME write{};
  FILETIME creation{};
  EXPECT_TRUE(GetFileTime(fd, &creation, &access, &write));
  // Seconds since 1970 become ticks by the factor 10000000, and the offset of the 1970 epoch is
  // added.
  EXPECT_EQ(Ticks(access), 1000000000ULL * 10000000 + 116444736000000000ULL);
  EXPECT_EQ(Ticks(write), 1234567890ULL * 10000000 + 116444736000000000ULL);
  EXPECT_NE(Ticks(creation), 0u);
  // Each output may be null; the call then has nothing to store and still succeeds.
  EXPECT_TRUE(GetFileTime(fd, nullptr, nullptr, nullptr));
  close(fd);
  unlink(path);
  // The descriptor is closed by now, so the same call must fail.
  EXPECT_FALSE(GetFileTime(fd, &creation, &access, &write));
}

TEST(FileTimeTest, SettingTheTimesOfANamedFile) {
  char directory[] = "/tmp/ovsetfiletime\xC3\xA9XXXXXX";  // a name beyond ASCII
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string name = std::string(directory) + "/f";
  FILE* file = std::fopen(name.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  struct utimbuf start{};
  start.actime = 1000000000;
  start.modtime = 1100000000;
  ASSERT_EQ(utime(name.c_str(), &start), 0);
  std::wstring wide;
  // Builds the wide name by hand: the UTF-8 pair C3 A9 becomes the one character E9, and the extra
  // step skips its second byte. The other bytes are ASCII and are widened as they are.
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == 0xC3) {
      wide += static_cast<wchar_t>(0xE9);
      ++i;
    } else {
      wide += static_cast<wchar_t>(c);
    }
  }
  // Asks the file system anew on each call, so every check sees the effect of the latest
  // SetFileTime.
  const auto status = [&name]() {
    struct stat st{};
    EXPECT_EQ(stat(name.c_str(), &st), 0);
    return st;
  };
  FILETIME access{};
  FILETIME write{};
  TimeToFileTime(1200000000, &access);
  TimeToFileTime(1300000000, &write);
  // One tick less than a full second, so rounding up instead of cutting would give 1300000001.
  write = FromTicks(Ticks(write) + 9999999);  // below the second: dropped

  EXPECT_TRUE(SetFileTime(wide.c_str(), nullptr, nullptr, nullptr));
  EXPECT_TRUE(SetFileTime(wide.c_str(), nullptr, nullptr, &write));
  EXPECT_EQ(status().st_atime, 1000000000) << "a null time keeps the file's";
  EXPECT_EQ(status().st_mtime, 1300000000);
  // The times are passed as creation, access and write. A creation time is accepted but changes
  // neither of the two that are checked: access becomes 1200000000 and the write time keeps its
  // earlier value.
  EXPECT_TRUE(SetFileTime(wide.c_str(), &write, &access, nullptr));
  EXPECT_EQ(status().st_atime, 1200000000);
  EXPECT_EQ(status().st_mtime, 1300000000);

  const std::wstring missing = wide + L"-missing";
  // Tried with one null time and with both given, since a null time requires the file's present
  // value while two given times do not.
  EXPECT_FALSE(SetFileTime(missing.c_str(), nullptr, &access, nullptr));
  EXPECT_FALSE(SetFileTime(missing.c_str(), nullptr, &access, &write));
  EXPECT_FALSE(SetFileTime(nullptr, nullptr, &access, &write));

  // A name longer than the stack room is converted on the heap.
  const std::wstring longName = wide + L"/" + std::wstring(1100, L'x');
  // The path runs through a plain file and its last part is longer than file systems allow, so the
  // call must fail even when the long name is converted correctly.
  EXPECT_FALSE(SetFileTime(longName.c_str(), nullptr, &access, &write));

  // The file goes first, because rmdir removes only empty directories.
  unlink(name.c_str());
  rmdir(directory);
}

}  // namespace
