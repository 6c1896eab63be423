// The melody player (a preview on the PC of the melodies the units play on
// their buzzers) and the melody editor window.
#pragma once

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TNotaForm;
}

// 0 no sound library, 1 library file found, 2 PortAudio initialised. Nothing
// plays unless it is 2.
extern int AudioState;

// Start-up step: loads `libraryName` (a path, or a name the dynamic loader
// searches for) and initialises PortAudio, setting AudioState. On failure
// `*errorText` is the text of the box the start-up shows with its Ignore button.
bool StartAudio(const std::string& libraryName, std::string* errorText);
// When AudioState is 2: stops the player, terminates PortAudio and unloads the
// library; AudioState is 0 afterwards.
void EndAudio();

// One tone as the units store it.
struct TTon {
  // The unit's tone timer value; 0 is a rest, otherwise 57 600 / (v + 1) Hz.
  // A byte, so the v = -1 that would divide by zero cannot reach the player.
  std::uint8_t timerValue;
  std::uint8_t duration;  // in 10 ms
};
using TMelodie = std::vector<TTon>;

inline constexpr int kSampleRate = 22050;  // samples per second, 8-bit mono
inline constexpr std::uint8_t kLevelLow = 64;
inline constexpr std::uint8_t kLevelHigh = 192;
inline constexpr std::uint8_t kLevelRest = 128;

// What the audio stream reads from.
struct TPaData {
  std::vector<std::uint8_t> samples;
  std::uint32_t position = 0;  // the next sample
};

// Samples per half period of the square wave for a timer value (not a rest).
int HalfPeriodSamples(int timerValue);
std::uint32_t ToneSampleCount(std::uint8_t duration10ms);

// A tone with its length already in samples.
struct ToneSamples {
  int timerValue;  // 0 is a rest
  std::uint32_t count;
};
// The square wave of the tones: the level runs on from one tone into the next,
// the half period starts afresh with each tone.
std::vector<std::uint8_t> BuildSamples(const std::vector<ToneSamples>& tones);
std::vector<std::uint8_t> MelodySamples(const TMelodie& melody);

// The stream callback's work: fills `frames` samples of `out` from `data`,
// starting again at the first sample when `repeat` is set. True when the
// melody ended in this buffer; the rest of the buffer is then silence.
bool FillBuffer(TPaData& data, bool repeat, std::uint8_t* out, unsigned long frames);

// Starts the melody when the player is stopped, stops it when one plays.
void PlayMelody(const TMelodie& melody, bool repeat);
// The same with samples already built.
void PlaySamples(std::vector<std::uint8_t> samples, bool repeat);
void StopMelody();
bool IsMelodyStopped();
// Takes effect at once, also while a melody plays.
void SetMelodyRepeat(bool repeat);

// "A4" -> 130; 0 for anything that is not a note of octaves 3 to 8.
int NoteToTimerValue(const std::string& note);
// The nearest note of a timer value; "" for a negative value, since -1 would
// divide by zero and below it there is no frequency at all.
std::string TimerValueToNote(int timerValue);

// A 16-note melody editor with its ".mel" files.
class TNotaForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kNotes = 16;
  static constexpr int kNoteRow = 1;
  static constexpr int kLengthRow = 2;
  static constexpr int kMemoryRow = 3;

  explicit TNotaForm(QWidget* parent = nullptr);
  ~TNotaForm() override;

  // Closing the window stops a melody that is playing.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void StringGrid1SetEditText(int col, int row, const QString& value);
  void PlayBtnClick();
  void OpakovatCBChange();
  void BitBtn2Click();
  void SaveBtnClick();
  void OpenBtnClick();

  // The 16 columns as tones; false after an error box when one is wrong.
  bool GridTones(std::vector<ToneSamples>* tones);
  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);

  std::unique_ptr<Ui::TNotaForm> ui;
  QPoint designPosition_;
  bool settingCells_ = false;  // our own writes are not the user's edits
};

// Created at start with the other windows.
extern TNotaForm* NotaForm;
