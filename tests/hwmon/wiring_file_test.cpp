// The wiring file: fields, chips with wildcards, features by name or quoted
// label, comments, the sensors-conf line; and each mistake named by line.
#include <gtest/gtest.h>

#include "hwmon/chip_families.h"
#include "hwmon/sensors_library.h"
#include "hwmon/wiring_file.h"
#include "tests/platform/temp_folder.h"

namespace {

using hwmon::LoadWiringFile;
using hwmon::ParseWiring;
using hwmon::Wiring;

TEST(WiringFile, ReadsFieldsChipsFeaturesAndLabels) {
  Wiring w;
  std::string error;
  // The input mixes what the parser must level out: field names in either case, tabs and blanks
  // around the equals sign, a comment after a feature, and labels with and without quotes.
  ASSERT_TRUE(ParseWiring("# a board\n"
                          "  cpu = k10temp-pci-*  Tctl   # processor\n"
                          "\n"
                          "PWR=nct6775-isa-0290 \"PECI Agent 0\"\n"
                          "+12V = nct6775-isa-* in1\n"
                          "3.3v\t=\tnct6775-* \"+3.3V\"\n"
                          "sensors-conf = /etc/quentor/board.conf\n",
                          w, error))
      << error;
  EXPECT_EQ(w.sensorsConf, "/etc/quentor/board.conf");
  // Four, because the sensors-conf line fills sensorsConf and adds no field.
  ASSERT_EQ(w.fields.size(), 4u);
  const struct {
    // The field's position, from 0, in the list that the unknown-field message prints: CPU is 0,
    // 3.3V is 8 and +12V is 11. Entries stay in file order, so 11 comes before 8 here.
    int field;
    const char* chip;
    const char* feature;
    int line;
  } expected[] = {{0, "k10temp-pci-*", "Tctl", 2},
                  {1, "nct6775-isa-0290", "PECI Agent 0", 4},
                  {11, "nct6775-isa-*", "in1", 5},
                  {8, "nct6775-*", "+3.3V", 6}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(w.fields[i].field, expected[i].field) << i;
    EXPECT_EQ(w.fields[i].chip, expected[i].chip) << i;
    EXPECT_EQ(w.fields[i].feature, expected[i].feature) << i;
    EXPECT_EQ(w.fields[i].line, expected[i].line) << i;
  }
}

TEST(WiringFile, NamesEachMistakeWithItsLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"CPU k10temp-pci-* temp1\n", "1: expected FIELD = CHIP FEATURE, not \"CPU k10temp-pci-* temp1\""},
      {"\nTEMP = k10temp-pci-* temp1\n",
       "2: \"TEMP\" is not a field (CPU PWR SYS Fan1 Fan2 Fan3 VID VTT 3.3V +5V -5V +12V -12V)"},
      {"CPU = k10temp-pci-* temp1\ncpu = nct6775-isa-* temp2\n", "2: CPU is wired twice"},
      {"Fan1 = nct6775-isa-*\n", "1: expected CHIP FEATURE after Fan1 ="},
      {"SYS = nct6775-isa-* \"SYSTIN\n", "1: unterminated quoted label"},
      {"SYS = nct6775-isa-* PECI Agent 0\n",
       "1: a feature label with blanks goes in double quotes: PECI Agent 0"},
      {"sensors-conf =\n", "1: sensors-conf needs a file name"},
      // A field is named whole: neither a part nor more of a label is one.
      {"CP = k10temp-pci-* temp1\n",
       "1: \"CP\" is not a field (CPU PWR SYS Fan1 Fan2 Fan3 VID VTT 3.3V +5V -5V +12V -12V)"},
      {"CPUS = k10temp-pci-* temp1\n",
       "1: \"CPUS\" is not a field (CPU PWR SYS Fan1 Fan2 Fan3 VID VTT 3.3V +5V -5V +12V -12V)"},
      {"+5 = nct6775-isa-* in4\n",
       "1: \"+5\" is not a field (CPU PWR SYS Fan1 Fan2 Fan3 VID VTT 3.3V +5V -5V +12V -12V)"},
      {"priority = ten\n", "1: priority takes a whole number, not \"ten\""},
      {"match =\n", "1: match needs at least one chip name"},
  };
  for (const auto& c : cases) {
    Wiring w;
    std::string error;
    EXPECT_FALSE(ParseWiring(c.text, w, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A chip family's file: match rules, a priority, and several candidates for
// one field, in order, each with its comment.
TEST(WiringFile, AFamilyFileHasMatchRulesAndCandidatesInOrder) {
  Wiring w;
  std::string error;
  ASSERT_TRUE(ParseWiring("match = nct6798 nct67?? \n"
                          "priority = 30\n"
                          "CPU = * CPUTIN   # the socket's thermistor\n"
                          "CPU = * \"PECI*\"\n"
                          "Fan1 = * fan*    # the first fan input\n",
                          w, error))
      << error;
  EXPECT_EQ(w.match, (std::vector<std::string>{"nct6798", "nct67??"}));
  EXPECT_EQ(w.priority, 30);
  ASSERT_EQ(w.fields.size(), 3u);
  EXPECT_EQ(w.fields[0].feature, "CPUTIN");
  EXPECT_EQ(w.fields[0].comment, "the socket's thermistor");
  EXPECT_EQ(w.fields[1].feature, "PECI*");
  EXPECT_EQ(w.fields[1].comment, "");
  EXPECT_EQ(w.fields[2].chip, "*");
  // Without match rules the same lines are a wiring, and CPU is wired twice.
  EXPECT_FALSE(ParseWiring("CPU = * CPUTIN\nCPU = * \"PECI*\"\n", w, error));
  EXPECT_EQ(error, "2: CPU is wired twice");
}

TEST(WiringFile, ARelativeSensorsConfIsBesideTheWiringFile) {
  testing_support::TempFolder folder;
  const std::string path = folder.File("board.wiring");
  testing_support::WriteFile(path, "sensors-conf = board.conf\nSYS = lm78-* temp1\n");
  Wiring w;
  std::string error;
  ASSERT_TRUE(LoadWiringFile(path, w, error)) << error;
  // The bare name in the file comes back joined to the folder of the wiring file, not to the
  // working folder.
  EXPECT_EQ(w.sensorsConf, folder.File("board.conf"));

  testing_support::WriteFile(path, "SYS = lm78-* temp1\nFan9 = lm78-* fan1\n");
  EXPECT_FALSE(LoadWiringFile(path, w, error));
  // rfind with position 0 matches only at the start, so this checks path, line and field name and
  // leaves out the list of valid fields that follows.
  EXPECT_EQ(error.rfind(path + ":2: \"Fan9\" is not a field", 0), 0u) << error;

  EXPECT_FALSE(LoadWiringFile(folder.File("absent.wiring"), w, error));
  // No line number here, since the failure concerns the file as a whole.
  EXPECT_EQ(error, folder.File("absent.wiring") + ": cannot read the wiring file");

  // A folder is refused, not read as a wiring with no fields.
  EXPECT_FALSE(LoadWiringFile(folder.Path(), w, error));
  EXPECT_EQ(error, folder.Path() + ": cannot read the wiring file");
}

// A wiring file's sensors-conf that is a folder (or a FIFO) is refused
// before libsensors reads it, and libsensors can start afterwards.
TEST(WiringFile, ASensorsConfThatIsNoFileIsRefused) {
  testing_support::TempFolder folder;
  std::string error;
  EXPECT_EQ(hwmon::SensorsLibrary::Start({hwmon::SensorsConfig::kFile, folder.Path()}, error),
            nullptr);
  // Only the beginning is compared; the reason after the last colon is left open.
  EXPECT_EQ(error.rfind("cannot read the sensors configuration " + folder.Path() + ": ", 0), 0u)
      << error;
  // Emptied so that a failure of the next start cannot print the message of the refused one.
  error.clear();
  EXPECT_NE(hwmon::SensorsLibrary::Start({hwmon::SensorsConfig::kEmpty, ""}, error), nullptr)
      << error;
}

TEST(WiringFile, TheShippedExampleParses) {
  Wiring w;
  std::string error;
  ASSERT_TRUE(LoadWiringFile(std::string(QUENTOR_SOURCE_DIR) +
                                 "/hwmon/examples/nct6775-k10temp.wiring",
                             w, error))
      << error;
  EXPECT_EQ(w.sensorsConf, "");  // the system's sensors.conf, with the snippet in sensors.d
  // The field list has 13 names, and 13 less the two negative voltages is 11.
  EXPECT_EQ(w.fields.size(), 11u);  // all but -5V and -12V
}

}  // namespace

namespace {

// The chip families that --board auto ships: each file parses, has match
// rules, and together they know the hardware monitors of current PCs and
// laptops, the processor sensors first and the ACPI zone last.
TEST(ChipFamilies, TheShippedFamiliesParseAndKnowTodaysChips) {
  std::vector<hwmon::ChipFamily> families;
  std::string error;
  ASSERT_TRUE(hwmon::LoadChipFamilies(std::string(QUENTOR_SOURCE_DIR) + "/hwmon/examples/auto",
                                      families, error))
      << error;
  auto priorityOf = [&families](const char* prefix) {
    sensors_chip_name chip{};
    chip.prefix = const_cast<char*>(prefix);
    for (const hwmon::ChipFamily& family : families) {
      if (hwmon::FamilyMatches(family, &chip)) return family.wiring.priority;
    }
    return -1;
  };
  for (const char* prefix :
       {"nct6775", "nct6776", "nct6779", "nct6791", "nct6792", "nct6793", "nct6795", "nct6796",
        "nct6797", "nct6798", "nct6799", "it8686", "it8728", "f71882fg", "f71889fg", "w83627ehf",
        "w83627dhg", "thinkpad", "dell_smm", "asusec", "asus_wmi_sensors", "hp_wmi_sensors"}) {
    EXPECT_GT(priorityOf(prefix), 10) << prefix;
  }
  for (const char* prefix : {"k10temp", "zenpower", "coretemp"}) {
    EXPECT_EQ(priorityOf(prefix), 10) << prefix;
  }
  EXPECT_EQ(priorityOf("acpitz"), 90);
  EXPECT_EQ(priorityOf("amdgpu"), -1) << "a graphics card's fan is no system fan";
  EXPECT_EQ(priorityOf("nct6775x"), -1) << "prefixes are matched whole";
  for (std::size_t i = 1; i < families.size(); ++i) {
    EXPECT_LE(families[i - 1].wiring.priority, families[i].wiring.priority);
  }
}

}  // namespace
