/*
 * Plays melodies as a square wave and edits them in a grid. StartAudio loads PortAudio and
 * initializes it. PlaySamples opens a mono 8-bit stream whose callback copies paData's samples
 * through FillBuffer; the stream's finish notification marks the player stopped and queues the
 * close onto the GUI thread. BuildSamples turns timer values and sample counts into levels, and
 * NoteToTimerValue and TimerValueToNote convert between note names and the units' timer values.
 * TNotaForm keeps a note, length and memory row per column, links the note and memory cells both
 * ways, and reads and writes them as one INI section.
 */
#include "NotaUnit.h"

#include <portaudio.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "data/FileReasons.h"
#include "data/UnreadableFile.h"
#include "data/UnsavedFile.h"
#include "editing/WindowPlacement.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/PascalConv.h"
#include "platform/PortAudioLibrary.h"
#include "ui_NotaUnit.h"

// Audio setup: 0 is none, 1 is set before the library load, and 2 is set once Pa_Initialize
// succeeded; only at 2 do plays run and EndAudio stop and terminate.
int AudioState = 0;

namespace {

// Timer value 0 gives 3686400 / 64 = 57600 Hz; 130 gives 57600 / 131 = 439.7 Hz.
constexpr int kTimerClockHz = 3686400;  // the units' tone timer: clock / 64 / (v + 1)
constexpr int kTimerPrescaler = 64;
constexpr unsigned long kFramesPerBuffer = 256;

// The notes of octave 4; each octave step doubles or halves them.
struct NoteBase {
  char letter;
  int hz;
};
// NoteToTimerValue scales these by 2^(octave - 4), so octave 4 keeps them and A5 is 880 Hz.
constexpr NoteBase kNoteBases[] = {{'C', 264}, {'D', 297}, {'E', 330}, {'F', 352},
                                   {'G', 396}, {'A', 440}, {'H', 495}};

// Where each letter ends once a frequency is scaled into its octave with C at 264 Hz.
struct LetterBound {
  double below;
  char letter;
};
// Each bound is the midpoint of two neighbouring notes, such as (264 + 297) / 2 = 280.5 for C; a
// ratio at 467.5 or above is H.
constexpr LetterBound kLetterBounds[] = {{280.5, 'C'}, {313.5, 'D'}, {341, 'E'},
                                         {374, 'F'},   {418, 'G'},   {467.5, 'A'}};

// num / den rounded half to even, as the system's own rounding does.
std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
  // RoundDiv(5, 2) is 2 and RoundDiv(7, 2) is 4: an exact half goes to the even quotient.
  std::int64_t q = num / den;
  const std::int64_t twice = 2 * (num % den);
  if (twice > den || (twice == den && q % 2 != 0)) ++q;
  return q;
}

// Player state. The audio thread reads `paData` and `Repeat` and sets
// `Stopped`; the GUI thread touches `paData` only while no stream exists.
PaStream* stream = nullptr;  // GUI thread only
// Passed as the stream's userData; FillBuffer advances its position on the audio thread.
TPaData paData;
std::atomic<bool> Repeat{false};
std::atomic<bool> Stopped{true};

int StreamCallback(const void*, void* output, unsigned long frameCount,
                   const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* userData) {
  // FillBuffer's true ends the stream with paComplete after this buffer, and PortAudio then calls
  // the finish notification.
  return FillBuffer(*static_cast<TPaData*>(userData), Repeat.load(),
                    static_cast<std::uint8_t*>(output), frameCount)
             ? paComplete
             : paContinue;
}

void CloseStream() {
  if (!stream) return;
  platform::PortAudio().Pa_CloseStream(stream);
  stream = nullptr;
}

// PortAudio forbids closing a stream from its own notification, so the
// notification only marks the player stopped and leaves the closing to the
// GUI thread. A play or stop that comes first closes the stream itself.
void CloseFinishedStream() {
  // A play that started after the notification has cleared Stopped, so its new stream stays open.
  if (Stopped.load()) CloseStream();
}

void StreamFinished(void*) {
  Stopped.store(true);
  if (QCoreApplication* application = QCoreApplication::instance()) {
    // Queued so the close runs on the GUI thread's event loop, never inside the notification.
    QMetaObject::invokeMethod(application, &CloseFinishedStream, Qt::QueuedConnection);
  }
}

std::string ErrorNumber(PaError error) {
  return std::to_string(static_cast<int>(error));
}

}  // namespace

bool StartAudio(const std::string& libraryName, std::string* errorText) {
  // Whatever an earlier start loaded is stopped, terminated and unloaded first.
  EndAudio();
  const auto fail = [errorText](const std::string& text) {
    if (errorText) *errorText = text;
    return false;
  };
  // A bare name is looked up by the dynamic loader; only a path can be missing.
  std::error_code ec;
  // A name with '/' is a path and must exist; the error code keeps exists() from throwing.
  if (libraryName.find('/') != std::string::npos && !std::filesystem::exists(libraryName, ec)) {
    return fail("Nemohu nalézt audio knihovnu " + libraryName);
  }
  AudioState = 1;
  platform::PortAudioLibrary& pa = platform::PortAudio();
  std::string reason;
  if (!pa.Load(libraryName, &reason)) {
    // The loader's own reason goes to stderr; the caller gets only the general sentence.
    std::fprintf(stderr, "%s\n", reason.c_str());
    return fail("Nemohu načíst knihovnu " + libraryName + ", nebudou fungovat audio funkce");
  }
  platform::SilenceSoundStackDiagnostics();
  const PaError error = pa.Pa_Initialize();
  if (error != paNoError) {
    // The library is unloaded again on a failed initialize, and AudioState stays below 2, so
    // EndAudio does not terminate it.
    pa.Unload();
    return fail("Chyba inicializace audio zařízení " + ErrorNumber(error));
  }
  AudioState = 2;
  return true;
}

void EndAudio() {
  platform::PortAudioLibrary& pa = platform::PortAudio();
  // Terminate only follows a successful initialize; the unload and the reset to 0 happen on every
  // call.
  if (AudioState == 2) {
    StopMelody();
    pa.Pa_Terminate();
  }
  pa.Unload();
  AudioState = 0;
}

// For 130 this is 131 · 64 · rate / 7372800 = rate / 879.4 samples, rounded half to even.
int HalfPeriodSamples(int timerValue) {
  // (v + 1) * 64 / 3 686 400 s is a period; half of it in samples.
  return static_cast<int>(RoundDiv(std::int64_t{timerValue + 1} * kTimerPrescaler * kSampleRate,
                                   std::int64_t{kTimerClockHz} * 2));
}

std::uint32_t ToneSampleCount(std::uint8_t duration10ms) {
  // The units count lengths in 10 ms steps: 255 is 2.55 s, which is rate · 255 / 100 samples.
  return static_cast<std::uint32_t>(RoundDiv(std::int64_t{duration10ms} * kSampleRate, 100));
}

std::vector<std::uint8_t> BuildSamples(const std::vector<ToneSamples>& tones) {
  std::size_t total = 0;
  for (const ToneSamples& tone : tones) total += tone.count;
  std::vector<std::uint8_t> samples;
  samples.reserve(total);
  // The level carries over from tone to tone and across rests; only the countdown restarts with
  // each tone.
  bool high = false;
  for (const ToneSamples& tone : tones) {
    // Timer value 0 is a rest, made of flat kLevelRest samples.
    if (tone.timerValue == 0) {
      samples.insert(samples.end(), tone.count, kLevelRest);
      continue;
    }
    const std::int64_t halfPeriod = HalfPeriodSamples(tone.timerValue);
    std::int64_t countdown = halfPeriod;
    for (std::uint32_t i = 0; i < tone.count; ++i) {
      samples.push_back(high ? kLevelHigh : kLevelLow);
      // With a half period of 3 the samples run L L L H H H L: the level flips after every third
      // sample.
      if (countdown == 1) {
        high = !high;
        countdown = halfPeriod;
      } else {
        --countdown;
      }
    }
  }
  return samples;
}

std::vector<std::uint8_t> MelodySamples(const TMelodie& melody) {
  std::vector<ToneSamples> tones;
  tones.reserve(melody.size());
  // TTon's duration is in 10 ms units; GridTones converts the grid's seconds to sample counts
  // itself.
  for (const TTon& ton : melody) tones.push_back({ton.timerValue, ToneSampleCount(ton.duration)});
  return BuildSamples(tones);
}

bool FillBuffer(TPaData& data, bool repeat, std::uint8_t* out, unsigned long frames) {
  const std::size_t size = data.samples.size();
  unsigned long i = 0;
  // Copying starts at the saved position and wraps to 0 only when repeating; an empty sample list
  // copies nothing.
  while (i < frames && size > 0) {
    if (data.position >= size) {
      if (!repeat) break;
      data.position = 0;
    }
    out[i++] = data.samples[data.position++];
  }
  // Repeating, or samples left, keeps the stream going. Otherwise the rest of the buffer is filled
  // with kLevelRest and true ends the stream: 600 samples in buffers of 256 play 256, then 256,
  // then 88 plus 168 rest frames.
  if (size > 0 && (repeat || data.position < size)) return false;
  std::fill(out + i, out + frames, kLevelRest);
  return true;
}

void PlayMelody(const TMelodie& melody, bool repeat) {
  // A play while one sounds only stops it, so one button both plays and stops.
  if (!Stopped.load()) {
    StopMelody();
    return;
  }
  PlaySamples(MelodySamples(melody), repeat);
}

void PlaySamples(std::vector<std::uint8_t> samples, bool repeat) {
  if (!Stopped.load()) {
    StopMelody();
    return;
  }
  if (AudioState != 2) return;
  CloseStream();  // one that ended before its queued close ran
  // Empty samples open no stream and leave the player stopped.
  if (samples.empty()) return;

  Repeat.store(repeat);
  paData.samples = std::move(samples);
  paData.position = 0;

  platform::PortAudioLibrary& pa = platform::PortAudio();
  // This is the error shown when there is no default output device.
  PaError error = paInvalidDevice;
  PaStreamParameters output{};
  output.device = pa.Pa_GetDefaultOutputDevice();
  const PaDeviceInfo* device =
      output.device == paNoDevice ? nullptr : pa.Pa_GetDeviceInfo(output.device);
  if (device) {
    // The stream is one channel of unsigned 8-bit samples at kSampleRate, with kFramesPerBuffer
    // frames per callback.
    output.channelCount = 1;
    output.sampleFormat = paUInt8;
    output.suggestedLatency = device->defaultHighOutputLatency;
    output.hostApiSpecificStreamInfo = nullptr;
    error = pa.Pa_OpenStream(&stream, nullptr, &output, kSampleRate, kFramesPerBuffer, paClipOff,
                             &StreamCallback, &paData);
  }
  if (error != paNoError) {
    stream = nullptr;
    platform::ShowMessage("Chyba při otevření zvukového zařízení: " + ErrorNumber(error),
                          platform::MsgKind::Error, platform::mbCancel);
    return;
  }
  // Cleared before the notification is set and the stream is started, so a short melody's finish
  // cannot be overwritten by this store.
  Stopped.store(false);
  // Any failure from here leaves the player stopped: without the finished
  // notification nobody would ever learn that the melody ended.
  error = pa.Pa_SetStreamFinishedCallback(stream, &StreamFinished);
  if (error != paNoError) {
    CloseStream();
    Stopped.store(true);
    platform::ShowMessage("Finish set error: " + ErrorNumber(error), platform::MsgKind::Error,
                          platform::mbOK);
    return;
  }
  error = pa.Pa_StartStream(stream);
  if (error != paNoError) {
    CloseStream();
    Stopped.store(true);
    platform::ShowMessage("Start stream error: " + ErrorNumber(error), platform::MsgKind::None,
                          platform::mbOK);
  }
}

void StopMelody() {
  // Pa_StopStream lets the queued buffers play out; its finish notification then finds the stream
  // already closed.
  if (stream) platform::PortAudio().Pa_StopStream(stream);
  Stopped.store(true);
  CloseStream();
}

bool IsMelodyStopped() {
  return Stopped.load();
}

void SetMelodyRepeat(bool repeat) {
  Repeat.store(repeat);
}

int NoteToTimerValue(const std::string& note) {
  // Only a letter followed by an octave digit from 3 to 8 is a note; anything else gives 0, a
  // rest.
  if (note.size() < 2 || note[1] < '3' || note[1] > '8') return 0;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
  // B is read as H.
  if (letter == 'B') letter = 'H';
  const auto base = std::find_if(std::begin(kNoteBases), std::end(kNoteBases),
                                 [letter](const NoteBase& b) { return b.letter == letter; });
  if (base == std::end(kNoteBases)) return 0;
  const int octave = note[1] - '0';
  const double hz = std::ldexp(static_cast<double>(base->hz), octave) / 16;
  // For A4: 440 Hz gives 57600 / 440 - 1 = 129.9, rounded to 130.
  const std::int64_t value = platform::Round(kTimerClockHz / (hz * kTimerPrescaler) - 1);
  return value < 0 ? 0 : static_cast<int>(value);
}

std::string TimerValueToNote(int timerValue) {
  // A negative value has no note and gives the empty text.
  if (timerValue < 0) return {};
  const double hz = static_cast<double>(kTimerClockHz) / ((timerValue + 1.0) * kTimerPrescaler);
  int octave = 8;
  double bound = 8448;
  // Octave o covers the open range from 132 · 2^(o - 3) to twice that, so 439.7 Hz falls in octave
  // 4 with bound 264. A frequency in none of these ranges keeps octave 8 and bound 8448.
  for (int o = 3; o <= 8; ++o) {
    const double b = 132.0 * (1 << (o - 3));
    if (hz > b && hz < 2 * b) {
      octave = o;
      bound = b;
      break;
    }
  }
  // Scaled so the octave's C sits at 264 Hz; 439.7 stays 439.7, which is below 467.5, so timer
  // value 130 reads back as A4.
  const double ratio = hz / bound * 264;
  char letter = 'H';
  for (const LetterBound& lb : kLetterBounds) {
    if (ratio < lb.below) {
      letter = lb.letter;
      break;
    }
  }
  return std::string{letter, static_cast<char>('0' + octave)};
}

// ---------------------------------------------------------------------------
// TNotaForm

namespace {

// Column 0 holds the row titles.
constexpr int kColumns = TNotaForm::kNotes + 1;
constexpr int kRows = 4;
constexpr int kTitleColumnWidth = 80;
constexpr int kNoteColumnWidth = 64;

constexpr char kMelodySection[] = "Melodie";
constexpr char kMelodyFilter[] = "Melodie|*.mel";
constexpr char kMelodyExt[] = "mel";
constexpr char kBadTones[] = "Špatně zadané tóny";
constexpr char kBadLengths[] = "Špatně zadané délky";
constexpr char kMelodyUnchanged[] = "Melodie zůstala beze změny.";

// The file's keys in the order they are read, with the grid row of each.
struct MelodyKey {
  const char* key;
  int row;
};
// Pamet is read after Noty, so memory values from a file override those derived from its notes.
constexpr MelodyKey kMelodyKeys[] = {{"Noty", TNotaForm::kNoteRow},
                                     {"Delky", TNotaForm::kLengthRow},
                                     {"Pamet", TNotaForm::kMemoryRow}};

// The texts each followed by a comma once one is appended, at most 16.
std::vector<std::string> MelodyPieces(const std::string& value) {
  std::vector<std::string> pieces;
  // The appended comma ends the last piece: "A4,C5" gives "A4" and "C5", and an empty value gives
  // one empty piece; pieces past kNotes are dropped.
  const std::string text = value + ",";
  std::string::size_type start = 0;
  for (auto comma = text.find(',');
       comma != std::string::npos && pieces.size() < std::size_t{TNotaForm::kNotes};
       comma = text.find(',', start)) {
    pieces.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return pieces;
}

// Seconds typed with either decimal separator.
std::optional<double> ParseSeconds(const std::string& text) {
  // "0.5" reads with the point; "0,5" fails there and reads with the comma.
  if (auto value = platform::TryStrToFloat(text, '.')) return value;
  return platform::TryStrToFloat(text, ',');
}

}  // namespace

TNotaForm* NotaForm = nullptr;

namespace {
constexpr QPoint kNotaDesignPosition{350, 200};
}  // namespace

void TNotaForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceFormOnMainFormMonitor(this, designPosition_);
}

TNotaForm::TNotaForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TNotaForm>()) {
  ui->setupUi(this);
  designPosition_ = kNotaDesignPosition;

  QTableWidget* grid = ui->StringGrid1;
  grid->setColumnCount(kColumns);
  grid->setRowCount(kRows);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setColumnWidth(0, kTitleColumnWidth);
  for (int col = 1; col < kColumns; ++col) grid->setColumnWidth(col, kNoteColumnWidth);
  const QBrush fixedBrush = palette().button();
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      auto* item = new QTableWidgetItem;
      // Row 0 and column 0 are headings that are enabled only, so they can be neither selected nor
      // edited.
      if (row == 0 || col == 0) {
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(fixedBrush);
      }
      grid->setItem(row, col, item);
    }
  }
  for (int col = 1; col < kColumns; ++col) grid->item(0, col)->setText(QString::number(col));
  grid->item(kNoteRow, 0)->setText(QStringLiteral("Nota"));
  grid->item(kLengthRow, 0)->setText(QStringLiteral("Délka"));
  grid->item(kMemoryRow, 0)->setText(QStringLiteral("Paměť"));
  // The grid is sized to show every cell without scrolling, and the dialog follows its fixed size.
  const int frame = 2 * grid->frameWidth();
  grid->setFixedSize(grid->horizontalHeader()->length() + frame,
                     grid->verticalHeader()->length() + frame);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  grid->setCurrentCell(kNoteRow, 1);

  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // settingCells_ keeps SetCell's own writes from updating the linked row again.
    if (!settingCells_) StringGrid1SetEditText(item->column(), item->row(), item->text());
  });
  connect(ui->PlayBtn, &QPushButton::clicked, this, &TNotaForm::PlayBtnClick);
  connect(ui->OpakovatCB, &QCheckBox::toggled, this, &TNotaForm::OpakovatCBChange);
  connect(ui->BitBtn2, &QPushButton::clicked, this, &TNotaForm::BitBtn2Click);
  connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui->SaveBtn, &QPushButton::clicked, this, &TNotaForm::SaveBtnClick);
  connect(ui->OpenBtn, &QPushButton::clicked, this, &TNotaForm::OpenBtnClick);
}

TNotaForm::~TNotaForm() = default;

void TNotaForm::done(int result) {
  // Any close, by OK, by Cancel or by the window, stops the melody first.
  if (!IsMelodyStopped()) StopMelody();
  QDialog::done(result);
}

QString TNotaForm::Cell(int col, int row) const {
  return ui->StringGrid1->item(row, col)->text();
}

void TNotaForm::SetCell(int col, int row, const QString& text) {
  // The flag is held only for this one setText, whose itemChanged it suppresses.
  settingCells_ = true;
  ui->StringGrid1->item(row, col)->setText(text);
  settingCells_ = false;
}

void TNotaForm::StringGrid1SetEditText(int col, int row, const QString& value) {
  if (col < 1) return;
  if (row == kNoteRow) {
    // A note text that is not a note puts 0, a rest, into memory.
    SetCell(col, kMemoryRow, QString::number(NoteToTimerValue(value.toStdString())));
  } else if (row == kMemoryRow) {
    // A memory text that is not an integer leaves the note cell as it was.
    if (const auto v = platform::TryStrToInt(value.toStdString())) {
      SetCell(col, kNoteRow, QString::fromStdString(TimerValueToNote(*v)));
    }
  }
}

bool TNotaForm::GridTones(std::vector<ToneSamples>* tones) {
  tones->clear();
  for (int col = 1; col <= kNotes; ++col) {
    const auto v = platform::TryStrToInt(Cell(col, kMemoryRow).toStdString());
    // Every one of the kNotes columns must hold a value from 0 to 255 and a length from 0.01 to
    // 2.55 s; a single empty column fails the whole grid.
    if (!v || *v < 0 || *v > 255) {
      platform::ShowMessage(kBadTones, platform::MsgKind::Error, platform::mbAbort);
      return false;
    }
    const auto seconds = ParseSeconds(Cell(col, kLengthRow).toStdString());
    if (!seconds || *seconds < 0.01 || *seconds > 2.55) {
      platform::ShowMessage(kBadLengths, platform::MsgKind::Error, platform::mbAbort);
      return false;
    }
    // Lengths go straight from seconds to samples: 0.5 s is half of kSampleRate.
    tones->push_back({*v, static_cast<std::uint32_t>(platform::Round(*seconds * kSampleRate))});
  }
  return true;
}

void TNotaForm::PlayBtnClick() {
  if (!IsMelodyStopped()) {
    StopMelody();
    return;
  }
  std::vector<ToneSamples> tones;
  if (!GridTones(&tones)) return;
  PlaySamples(BuildSamples(tones), ui->OpakovatCB->isChecked());
}

void TNotaForm::OpakovatCBChange() {
  SetMelodyRepeat(ui->OpakovatCB->isChecked());
}

void TNotaForm::BitBtn2Click() {
  std::vector<ToneSamples> tones;
  if (GridTones(&tones)) accept();
}

void TNotaForm::SaveBtnClick() {
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Save, "Uložit melodii", kMelodyFilter,
                            kMelodyExt, path)) {
    return;
  }

  // Saved into an existing file, which keeps its other sections: one that
  // cannot be read is not replaced.
  platform::TIniFile ini(path);
  if (ini.LastFailure().fault != platform::FileFault::kNone) {
    ShowUnsavedFile(kSavedMelody, path, FileReason(ini.LastFailure()));
    return;
  }
  for (const MelodyKey& key : kMelodyKeys) {
    QStringList cells;
    for (int col = 1; col <= kNotes; ++col) cells << Cell(col, key.row);
    // Each row is stored as its cells joined with commas.
    ini.WriteString(kMelodySection, key.key, cells.join(QLatin1Char(',')).toStdString());
  }
  // SaveWholeFile shows its own box when the write fails.
  SaveWholeFile(kSavedMelody, path, ini.ToText());
}

void TNotaForm::OpenBtnClick() {
  std::string path;
  if (!platform::ChooseFile(platform::FileDialogMode::Open, {}, kMelodyFilter, kMelodyExt, path)) {
    return;
  }

  const platform::TIniFile ini(path);
  if (ini.LastFailure().fault != platform::FileFault::kNone) {
    ShowUnreadableFile(path, ini.LastFailure(), kMelodyUnchanged);
    return;
  }
  // All three rows are cleared first, so columns and keys the file lacks stay empty.
  for (int row = kNoteRow; row <= kMemoryRow; ++row) {
    for (int col = 1; col <= kNotes; ++col) SetCell(col, row, QString());
  }
  for (const MelodyKey& key : kMelodyKeys) {
    if (!ini.ValueExists(kMelodySection, key.key)) continue;
    const std::vector<std::string> pieces =
        MelodyPieces(ini.ReadString(kMelodySection, key.key, ""));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const int col = static_cast<int>(i) + 1;
      const std::string& piece = pieces[i];
      SetCell(col, key.row, QString::fromStdString(piece));
      // The rows are linked here because SetCell suppresses the edit handler that would otherwise
      // link them.
      if (key.row == kNoteRow) {
        SetCell(col, kMemoryRow, QString::number(NoteToTimerValue(piece)));
      } else if (key.row == kMemoryRow) {
        if (const auto v = platform::TryStrToInt(piece)) {
          SetCell(col, kNoteRow, QString::fromStdString(TimerValueToNote(*v)));
        }
      }
    }
  }
}
