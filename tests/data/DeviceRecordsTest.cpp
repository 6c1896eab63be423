/*
 * Tests the starting values NewDeviceRecord gives each device kind, which codes HasDeviceRecord
 * accepts, and how site defaults loaded from a settings file reach new records.
 * NewDeviceRecordTest swaps the global DefaultCodeTable for SiteTable in SetUp and restores it in
 * TearDown, so a record's CodeTable can be recognised as a copy of the current default. Numeric
 * settings are gathered into an int32 vector in a fixed order and compared with one literal
 * vector, so entry positions in both lists must match.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "platform/Settings.h"
#include "data/DeviceBlocks.h"
#include "support/TempFolder.h"

namespace {

// A code table unlike the built-in one, so that a copy of it is recognised.
CodeTableArray SiteTable() {
  // Reversed table (t[i] = 255 - i), so a record holding it can only have copied DefaultCodeTable.
  CodeTableArray t;
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(255 - i);
  return t;
}

class NewDeviceRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved so that later tests and suites see the original table again.
    saved_ = DefaultCodeTable;
    DefaultCodeTable = SiteTable();
  }
  void TearDown() override { DefaultCodeTable = saved_; }

 private:
  CodeTableArray saved_{};
};

// Builds 1, 2, ..., N, the default Usporadani order that new readers start with.
template <std::size_t N>
std::array<std::int8_t, N> OneToN() {
  std::array<std::int8_t, N> a;
  for (std::size_t i = 0; i < N; ++i) a[i] = static_cast<std::int8_t>(i + 1);
  return a;
}

TEST_F(NewDeviceRecordTest, ReaderInterface) {
  const DeviceRecord record = NewDeviceRecord(dtRozhraniCtecky);
  ASSERT_TRUE(std::holds_alternative<TRozhraniCtecky>(record));
  const auto& r = std::get<TRozhraniCtecky>(record);
  const std::vector<std::int32_t> settings{
      r.TargetID,    r.TypCtecky,      r.Volby,          r.AutoOpenTime, r.CasRele,
      r.sndAutoOpen, r.sndOpen,        r.sndDenied,      r.DefaultLED,   r.DatoveLinky,
      r.PConfig,     r.CasLimitCtecky, r.WiegandNextBit, r.Nahrada,      r.ZmenaDelky,
      r.Sifrovani,   r.PristupZamku,   r.ZpravaZJednotky};
  EXPECT_EQ(settings, (std::vector<std::int32_t>{0, 1, 0, 0, 30, 17, 21, 22, 2, 3, 0, 5, 30, 0, 0,
                                                 0, 0, 136}));
  EXPECT_EQ(r.DelkaKlavesnice, 0);
  EXPECT_EQ(r.CasKlavesnice, 30);
  EXPECT_EQ(r.Usporadani, OneToN<32>());
  EXPECT_EQ(r.Heslo, "");
  // A new record's Popis differs from any text the block read supplies for this kind.
  EXPECT_EQ(r.Popis, "Rozhrani ctecky");
  EXPECT_EQ(r.CodeTable, SiteTable());
}

TEST_F(NewDeviceRecordTest, BluetoothReader) {
  const DeviceRecord record = NewDeviceRecord(dtCteckaBluetooth);
  ASSERT_TRUE(std::holds_alternative<TCteckaBT>(record));
  const auto& r = std::get<TCteckaBT>(record);
  const std::vector<std::int32_t> settings{r.Oznamovat,
                                           r.AutoOpen,
                                           r.ZpravaZJednotky,
                                           r.CasRele,
                                           r.PristupZamku,
                                           r.Nahrada,
                                           r.Sifrovani,
                                           r.SifrovaneOtevreni,
                                           r.DefaultLED,
                                           r.Preposilat,
                                           r.SifrovaniSeznamu,
                                           r.OpenCommand,
                                           r.OpenParam,
                                           r.ZmenaDelky,
                                           r.CasBT,
                                           r.Volby,
                                           r.Volby2,
                                           r.BTAuth,
                                           r.BTFeatures,
                                           r.BTServices,
                                           r.BTPower};
  // These new-record values differ from the missing-key defaults in DeviceBlocksTest. Oznamovat is
  // 7 against 1, CasRele 50 against 30, and Volby 12 against 4.
  EXPECT_EQ(settings, (std::vector<std::int32_t>{7, 0, 153, 50, 0,  0, 0, 0, 0,   0, 0,
                                                 3, 1, 0,   5,  12, 0, 0, 0, 128, 0}));
  EXPECT_EQ(r.ZpravaOtevreni, decltype(r.ZpravaOtevreni){});
  EXPECT_EQ(r.ZpravaZavreni, decltype(r.ZpravaZavreni){});
  EXPECT_EQ(r.Heslo, "mordune");
  // This Popis has a lowercase 'b', unlike the missing-key default "Čtečka Bluetooth".
  EXPECT_EQ(r.Popis, "Čtečka bluetooth");
  EXPECT_EQ(r.BTPin, "580937");
  // Each of the kReaderOpenTargetCount description slots starts empty.
  for (std::size_t k = 0; k < kReaderOpenTargetCount; ++k) {
    EXPECT_EQ(r.PopisOdesilaniID[k], "");
    EXPECT_EQ(r.PopisPrikazOtevreni[k], "");
  }
  EXPECT_EQ(r.CodeTable, SiteTable());
  EXPECT_TRUE(r.Zarizeni.empty());
}

TEST_F(NewDeviceRecordTest, QuiboReader) {
  const DeviceRecord record = NewDeviceRecord(dtCteckaQuibo);
  ASSERT_TRUE(std::holds_alternative<TCteckaQuibo>(record));
  const auto& r = std::get<TCteckaQuibo>(record);
  // TargetID 1 and CasRele 30 here, against 7 and 0 when a block lacks the keys.
  EXPECT_EQ((std::vector<std::int32_t>{r.TargetID, r.CasZakmitu, r.Volby, r.AutoOpen, r.CasRele,
                                       r.sndAutoOpen, r.sndOpen, r.DefaultLED}),
            (std::vector<std::int32_t>{1, 50, 0, 0, 30, 17, 4, 0}));
}

TEST_F(NewDeviceRecordTest, RfidReader) {
  const DeviceRecord record = NewDeviceRecord(dtCteckaRFID);
  ASSERT_TRUE(std::holds_alternative<TCteckaRFID>(record));
  const auto& r = std::get<TCteckaRFID>(record);
  const std::vector<std::int32_t> settings{
      r.Oznamovat,         r.ZpravaZJednotky, r.CasRele,       r.AutoOpen,      r.Volby,
      r.DefaultLED,        r.Sifrovani,       r.PristupZamku,  r.ZmenaDelky,    r.Nahrada,
      r.sndAutoOpen,       r.sndOpen,         r.sndDenied,     r.PeriodaCtecky, r.ZapomenutiKarty,
      r.SifrovaneOtevreni, r.OpenByteID,      r.OpenByteValue, r.JasModreLED,   r.HavarieDevice};
  // Volby 68 matches the missing-key default, while ZpravaZJednotky is 153.
  EXPECT_EQ(settings, (std::vector<std::int32_t>{1,  153, 30, 0,  68, 16, 0, 0, 0,   0,
                                                 17, 21,  22, 20, 10, 0,  3, 1, 255, 0}));
  EXPECT_EQ(r.Usporadani, OneToN<8>());
  EXPECT_EQ(r.Zarizeni, decltype(r.Zarizeni){});
  EXPECT_EQ(r.Prikaz, decltype(r.Prikaz){});
  EXPECT_EQ(r.Heslo, "mordune");
  EXPECT_EQ(r.Popis, "Čtečka RFID");
  EXPECT_EQ(r.CodeTable, SiteTable());
}

TEST_F(NewDeviceRecordTest, Halvo) {
  const DeviceRecord record = NewDeviceRecord(dtHalvo);
  ASSERT_TRUE(std::holds_alternative<THalvo>(record));
  const auto& r = std::get<THalvo>(record);
  const std::vector<std::int32_t> settings{
      r.Oznamovat,     r.CasZakmitu,  r.Negace,           r.Sifrovani,      r.PristupZamku,
      r.CasReleA,      r.CasReleB,    r.CasZmeny,         r.Volby,          r.CasovacA,
      r.CasovacB,      r.ReleCode,    r.ReleCodeOK,       r.ReleTelefon,    r.ReleCall,
      r.PrideleniKodu, r.Group,       r.PocetOpakovani,   r.DobaOpakovani,  r.ReleAlarm,
      r.ReleAlarmDis,  r.PocetAlarmu, r.IDRusiAlarm,      r.AktivaceAlarmu, r.AlarmInputs,
      r.EnterInputs,   r.Sirena,      r.ZapomenoutSirenu, r.Z1Inputs1,      r.Z1Inputs0,
      r.Z2Inputs1,     r.Z2Inputs0,   r.AkceByteID,       r.AkceByteValue,  r.AkceAKomu,
      r.AkceBKomu,     r.ReleOpen,    r.HavarieDevice,    r.ParamCasovaceA, r.ParamCasovaceB,
      r.AkceA,         r.AkceB,       r.AkceAOff,         r.AkceBOff,       r.AkceHavarie1,
      r.AkceHavarie0};
  // Volby is 206 in a new record, while a block without the key reads 0.
  EXPECT_EQ(settings,
            (std::vector<std::int32_t>{1, 50, 0,  0, 0, 30, 30, 0,  206, 10, 10, 1,  1, 0, 0, 0,
                                       0, 5,  10, 3, 2, 10, 61, 30, 0,   0,  0,  60, 0, 0, 0, 0,
                                       0, 0,  0,  0, 1, 0,  0,  0,  0,   0,  0,  0,  0, 0}));
  EXPECT_EQ(r.DID, decltype(r.DID){});
  EXPECT_EQ(r.DRele, decltype(r.DRele){});
  EXPECT_EQ(r.DVirt, decltype(r.DVirt){});
  EXPECT_EQ(r.PovolenaID, decltype(r.PovolenaID){});
  EXPECT_EQ(r.Code, (decltype(r.Code){255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(r.Zprava1, decltype(r.Zprava1){});
  EXPECT_EQ(r.Heslo, "mordune");
  EXPECT_EQ(r.Popis, "Halvo");
  // This differs from the missing-key default, "Alarm Halvo!".
  EXPECT_EQ(r.TextAlarmu, "Halvo alarm!");
  EXPECT_EQ(r.CodeTable, SiteTable());
}

TEST_F(NewDeviceRecordTest, Pn512Reader) {
  const DeviceRecord record = NewDeviceRecord(dtCteckaPN512);
  ASSERT_TRUE(std::holds_alternative<TCteckaPN512>(record));
  const auto& r = std::get<TCteckaPN512>(record);
  EXPECT_EQ(r.CodeTable, SiteTable());
  const std::vector<std::int32_t> settings{r.Oznamovat,
                                           r.TypOznameni,
                                           r.ZpravaZJednotky,
                                           r.CasRele,
                                           r.PristupZamku,
                                           r.Hlasitost,
                                           r.AutoBeep,
                                           r.ZmenaDelky,
                                           r.Nahrada,
                                           r.Sifrovani,
                                           r.SifrovaneOtevreni,
                                           r.DefaultLED,
                                           r.sndAutoOpen,
                                           r.sndOpen,
                                           r.sndDenied,
                                           r.CardAddress,
                                           r.DesfireAppID,
                                           r.DesfireFileNo,
                                           r.AuthenticationScheme,
                                           r.AuthenticationKey,
                                           r.KeyNo,
                                           r.DelkaDat,
                                           r.O_Cislo};
  // DesfireAppID and DesfireFileNo start at 1, AuthenticationScheme at 170 and DelkaDat at 16.
  EXPECT_EQ(settings, (std::vector<std::int32_t>{7,  2,  153, 50, 0, 255, 0,   0, 0, 0,  0, 0,
                                                 17, 21, 22,  0,  1, 1,   170, 4, 0, 16, 0}));
  EXPECT_EQ(r.Usporadani, OneToN<8>());
  // "Konfigurace" 1, 0, 0, 0: the option word and the two bytes after it.
  EXPECT_EQ(r.Volby, 1);
  EXPECT_EQ(r.VolbyRezerva, (std::array<std::uint8_t, 2>{0, 0}));
  EXPECT_EQ(r.CardKey, decltype(r.CardKey){});
  // The ten letters are followed by 14 zero bytes of the 24-byte array.
  const std::array<std::uint8_t, 24> pevna{'P', 'r', 'u', 'm', 'y', 's', 'l', 'o', 'v', 'a'};
  EXPECT_EQ(r.PevnaCast, pevna);
  std::array<std::uint8_t, 15> povoleni;
  povoleni.fill(255);
  EXPECT_EQ(r.Povoleni, povoleni);
  EXPECT_EQ(r.Heslo, "mordune");
  EXPECT_EQ(r.Popis, "Čtečka PN512");
}

TEST_F(NewDeviceRecordTest, GatelAndUnknownKindsHaveNoRecord) {
  // Codes 56, 59 and 62 lie between kinds that do have records and still get none, as do both
  // dtGatel codes.
  for (int type : {0, 1, int(dtGatel), int(dtGatel2015), 56, 59, 62, 255}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(NewDeviceRecord(type)));
    EXPECT_FALSE(HasDeviceRecord(type));
  }
  // These six codes are exactly the kinds that have records.
  for (int type : {47, 55, 57, 58, 60, 61}) EXPECT_TRUE(HasDeviceRecord(type)) << type;
}

// A site that replaced the built-in secrets gets its own in new records.
TEST_F(NewDeviceRecordTest, SiteDefaultsReachNewRecords) {
  testing_support::TempFolder folder("records");
  // The settings file replaces the default password and Bluetooth pin that new records copy.
  platform::LoadSettings(folder.Write(
      "GatelReader.ini", "[Defaults]\r\nDefaultPassword=Stráž 7\r\nDefaultBluetoothPin=1234\r\n"));

  const auto bt = std::get<TCteckaBT>(NewDeviceRecord(dtCteckaBluetooth));
  EXPECT_EQ(bt.BTPin, "1234");
  EXPECT_EQ(bt.Heslo, "Stráž 7");
  // The password setting reaches THalvo as well as TCteckaBT.
  EXPECT_EQ(std::get<THalvo>(NewDeviceRecord(dtHalvo)).Heslo, "Stráž 7");

  // Loading a file that does not exist brings back the built-in values, which also resets them for
  // later tests.
  platform::LoadSettings(folder.PathOf("none.ini"));
  EXPECT_EQ(std::get<TCteckaBT>(NewDeviceRecord(dtCteckaBluetooth)).BTPin, "580937");
}

}  // namespace
