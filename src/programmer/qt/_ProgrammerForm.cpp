#include "programmer/qt/_ProgrammerForm.h"

#include "platform/CodePage.h"
#include "programmer/ProgrammerTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString Text(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }
QString Text(TProgrammerText id, char language) { return Text(ProgrammerText(id, language)); }
} // namespace

// The user services as the worker thread uses them: each call runs on the
// window's thread and the worker waits for it. Once the window is closing
// no box is shown: the run is told to stop.
class TProgrammerForm::TWorkerServices : public IUserServices {
public:
    TWorkerServices(TProgrammerForm& form) : Form(form) {}
    void Beep() override { Call([this] { Form.UI.Beep(); }); }
    void SetStatusText(const std::string& text) override
    {
        Call([this, text] {
            Form.StatusText = text;
            Form.UI.SetStatusText(text);
        });
    }
    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        if (Form.Closing)
            return TModalResult::mrOk;
        if (type == TMsgDlgType::mtInformation) {
            // The run's success, told when every step has ended: the
            // progress shows the last one done. On the way to a debugging
            // session the status bar holds it whole, and the run goes on.
            Call([this] { Form.ShowProgress({}, 100); });
            if (Form.WithMonitor)
                return TModalResult::mrOk;
        }
        TModalResult r = TModalResult::mrOk;
        Call([&] { r = Form.UI.MessageDlg(text, type, buttons); });
        return r;
    }
    void ProcessMessages() override {}

private:
    template <typename F> void Call(F&& f)
    {
        if (!Form.Closing)
            QMetaObject::invokeMethod(&Form, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }
    TProgrammerForm& Form;
};

class TProgrammerForm::TWorkerHost : public IProgrammerHost {
public:
    TWorkerHost(TProgrammerForm& form) : Form(form) {}
    void PortErrorsChanged(int count) override
    {
        QMetaObject::invokeMethod(&Form, [f = &Form, count] { f->ShowPortErrors(count); }, Qt::QueuedConnection);
    }
    void Progress(const std::string& caption, int percent) override
    {
        QMetaObject::invokeMethod(&Form, [f = &Form, caption, percent] { f->ShowProgress(caption, percent); },
                                  Qt::QueuedConnection);
    }
    bool CancelRequested() override { return Form.CancelAsked || Form.Closing; }
    void ClearCancel() override { Form.CancelAsked = false; }

private:
    TProgrammerForm& Form;
};

TProgrammerForm::TProgrammerForm(TChipProgrammer& programmer, IUserServices& ui, QWidget* parent)
    : QDialog(parent), Programmer(programmer), UI(ui), WorkerServices(std::make_unique<TWorkerServices>(*this)),
      WorkerHost(std::make_unique<TWorkerHost>(*this))
{
    setModal(true);
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    ChipLabel = new QLabel(this);
    ChipLabel->setObjectName("ChipLabel");
    QFont bold = ChipLabel->font();
    bold.setBold(true);
    ChipLabel->setFont(bold);
    PortErrorLabel = new QLabel(this);
    PortErrorLabel->setObjectName("PortErrorLabel");
    head->addWidget(ChipLabel, 1);
    head->addWidget(PortErrorLabel);
    top->addLayout(head);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    top->addWidget(PageControl, 1);

    // Operations.
    auto* ops = new QWidget;
    auto* opsLayout = new QVBoxLayout(ops);
    auto box = [&](QCheckBox*& b, const char* name, bool checked) {
        b = new QCheckBox(ops);
        b->setObjectName(name);
        b->setChecked(checked);
        opsLayout->addWidget(b);
    };
    box(CheckDeviceCheckBox, "CheckDeviceCheckBox", true);
    box(ChipEraseCheckBox, "ChipEraseCheckBox", true);
    box(WritePgmCheckBox, "WritePgmCheckBox", true);
    box(WriteEEPROMCheckBox, "WriteEEPROMCheckBox", true);
    box(WriteLockBitsCheckBox, "WriteLockBitsCheckBox", false);
    box(WriteFuseBitsCheckBox, "WriteFuseBitsCheckBox", false);
    opsLayout->addStretch(1);

    // Lock bits.
    auto* locks = new QWidget;
    auto* lockLayout = new QGridLayout(locks);
    auto list = [&](QLabel*& label, QComboBox*& combo, int row) {
        label = new QLabel(locks);
        combo = new QComboBox(locks);
        lockLayout->addWidget(label, row, 0);
        lockLayout->addWidget(combo, row, 1);
    };
    list(MemoryLockLabel, MemoryLockList, 0);
    list(BootLock0Label, BootLock0List, 1);
    list(BootLock1Label, BootLock1List, 2);
    lockLayout->setRowStretch(3, 1);
    lockLayout->setColumnStretch(1, 1);

    // Connect.
    auto* connectPage = new QWidget;
    auto* connectLayout = new QVBoxLayout(connectPage);
    ConnectGroupBox = new QGroupBox(connectPage);
    auto* rows = new QGridLayout(ConnectGroupBox);
    for (std::size_t i = 0; i < ConnectPins.size(); ++i) {
        ConnectPins[i] = new QLabel(ConnectGroupBox);
        ConnectSignals[i] = new QLabel(ConnectGroupBox);
        rows->addWidget(ConnectPins[i], static_cast<int>(i), 0);
        rows->addWidget(ConnectSignals[i], static_cast<int>(i), 1);
    }
    rows->setColumnStretch(1, 1);
    connectLayout->addWidget(ConnectGroupBox);
    connectLayout->addStretch(1);

    // Options.
    auto* options = new QWidget;
    auto* optionsLayout = new QVBoxLayout(options);
    InvertedSignalsCheckBox = new QCheckBox(options);
    InvertedSignalsCheckBox->setObjectName("InvertedSignalsCheckBox");
    LowerSpeedCheckBox = new QCheckBox(options);
    LowerSpeedCheckBox->setObjectName("LowerSpeedCheckBox");
    optionsLayout->addWidget(InvertedSignalsCheckBox);
    optionsLayout->addWidget(LowerSpeedCheckBox);
    optionsLayout->addStretch(1);
    InvertedSignalsCheckBox->setChecked(Programmer.Options.InvertedSignals);
    LowerSpeedCheckBox->setChecked(Programmer.Options.LowerSpeed);

    // Fuse bits.
    auto* fuses = new QWidget;
    auto* fuseLayout = new QVBoxLayout(fuses);
    FuseGroupBox = new QGroupBox(fuses);
    FuseGrid = new QGridLayout(FuseGroupBox);
    FuseStateLabel = new QLabel(fuses);
    fuseLayout->addWidget(FuseGroupBox, 1);
    fuseLayout->addWidget(FuseStateLabel);

    PageControl->addTab(ops, {});
    PageControl->addTab(locks, {});
    PageControl->addTab(connectPage, {});
    PageControl->addTab(options, {});
    PageControl->addTab(fuses, {});
    connect(PageControl, &QTabWidget::currentChanged, this, &TProgrammerForm::TabShown);

    ProgressGroupBox = new QGroupBox(this);
    auto* progress = new QVBoxLayout(ProgressGroupBox);
    ProgressBar = new QProgressBar(ProgressGroupBox);
    ProgressBar->setRange(0, 100);
    progress->addWidget(ProgressBar);
    top->addWidget(ProgressGroupBox);

    auto* buttons = new QHBoxLayout;
    StartButton = new QPushButton(this);
    StartButton->setDefault(true);
    SkipButton = new QPushButton(this);
    CancelButton = new QPushButton(this);
    buttons->addStretch(1);
    buttons->addWidget(StartButton);
    buttons->addWidget(SkipButton);
    buttons->addWidget(CancelButton);
    top->addLayout(buttons);
    connect(StartButton, &QPushButton::clicked, this, &TProgrammerForm::Start);
    connect(SkipButton, &QPushButton::clicked, this, [this] {
        Skipped = true;
        done(QDialog::Rejected);
    });
    connect(CancelButton, &QPushButton::clicked, this, &TProgrammerForm::reject);
    connect(InvertedSignalsCheckBox, &QCheckBox::toggled, this, [this](bool on) { Programmer.Options.InvertedSignals = on; });
    connect(LowerSpeedCheckBox, &QCheckBox::toggled, this, [this](bool on) { Programmer.Options.LowerSpeed = on; });

    resize(560, 380);
    LoadChipBits();
    SetLanguage('E');
}

TProgrammerForm::~TProgrammerForm()
{
    Closing = true;
    if (Worker.joinable())
        Worker.join();
    Programmer.WriteOptions();
}

void TProgrammerForm::SetLanguage(char letter)
{
    Language = letter == 'R' ? 'R' : 'E';
    Programmer.Language = Language;
    const char l = Language;
    PageControl->setTabText(tabOperations, Text(ptOperations, l));
    PageControl->setTabText(tabLockBits, Text(ptLockBitsTab, l));
    PageControl->setTabText(tabConnect, Text(ptConnect, l));
    PageControl->setTabText(tabOptions, Text(ptOptions, l));
    PageControl->setTabText(tabFuseBits, Text(ptFuseBitsTab, 'E'));
    StartButton->setText(Text(ptStart, l));
    SkipButton->setText(Text(ptSkip, l));
    CancelButton->setText(Text(ptCancel, l));
    CheckDeviceCheckBox->setText(Text(ptCheckDevice, l));
    ChipEraseCheckBox->setText(Text(ptChipErase, l));
    WritePgmCheckBox->setText(Text(ptWritePgm, l));
    WriteEEPROMCheckBox->setText(Text(ptWriteEEPROM, l));
    WriteLockBitsCheckBox->setText(Text(ptWriteLockBits, l));
    WriteFuseBitsCheckBox->setText(Text(ptWriteFuseBits, l));
    MemoryLockLabel->setText(Text(ptLockBitsLabel, l));
    InvertedSignalsCheckBox->setText(Text(ptInvertedSignals, l));
    LowerSpeedCheckBox->setText(Text(ptLowerSpeed, l));
    ConnectGroupBox->setTitle(Text(ptParallelPort, l));
    ProgressGroupBox->setTitle(Text(ptProgress, l));
    setWindowTitle(Text(WithMonitor ? ptProgrammingWithMonitor : ptProgrammingChip, l));
    const int memory = std::max(0, MemoryLockList->currentIndex());
    MemoryLockList->clear();
    for (TProgrammerText t : {ptNoMemoryLock, ptFurtherProgramming, ptFurtherProgrammingAndVerify})
        MemoryLockList->addItem(Text(t, l));
    MemoryLockList->setCurrentIndex(memory);
}

void TProgrammerForm::LoadChipBits()
{
    for (QCheckBox* b : FuseBoxes)
        delete b;
    FuseBoxes.clear();
    const TProgrammerBits& bits = Programmer.Bits;
    for (std::size_t i = 0; i < bits.FuseBits.size(); ++i) {
        auto* b = new QCheckBox(Text(bits.FuseBits[i].Name), FuseGroupBox);
        b->setChecked(bits.FuseBits[i].Checked);
        b->setVisible(TProgrammerBits::Shown(bits.FuseBits[i]));
        FuseGrid->addWidget(b, static_cast<int>(i % 8), static_cast<int>(i / 8));
        connect(b, &QCheckBox::toggled, this, [this, i](bool on) { FuseToggled(i, on); });
        FuseBoxes.push_back(b);
    }
    MemoryLockLabel->setVisible(bits.HasMemoryLock());
    MemoryLockList->setVisible(bits.HasMemoryLock());
    BootLock0Label->setVisible(bits.HasBootLock0());
    BootLock0List->setVisible(bits.HasBootLock0());
    BootLock1Label->setVisible(bits.HasBootLock1());
    BootLock1List->setVisible(bits.HasBootLock1());
    BootLock0Label->setText(Text(ptBootLock0, 'E'));
    BootLock1Label->setText(Text(ptBootLock1, 'E'));
    for (QComboBox* c : {BootLock0List, BootLock1List}) {
        c->clear();
        for (TProgrammerText t : {ptNoRestrictions, ptNoSPMUpdate, ptLPMSPMProhibited, ptNoRead})
            c->addItem(Text(t, 'E'));
    }
    MemoryLockList->setCurrentIndex(bits.MemoryLock);
    BootLock0List->setCurrentIndex(bits.BootLock0);
    BootLock1List->setCurrentIndex(bits.BootLock1);
    FusesRead = false;
    ShowFuseBoxes();
    LoadedGeneration = Programmer.BitsGeneration;
}

std::array<std::string, 5> TProgrammerForm::ConnectionTexts() const
{
    const auto& p = Programmer.PinNames;
    return {"2 (Reset)\t- Reset", "3 (Instr. In)\t- " + p[0], "4 (Clock In)\t- " + p[1], "10 (Data Out)\t- " + p[2],
            "18..25 (Ground)\t -GND"};
}

void TProgrammerForm::Prepare(bool showSkip, bool withMonitor)
{
    WithMonitor = withMonitor;
    if (LoadedGeneration != Programmer.BitsGeneration)
        LoadChipBits();
    HasOutcome = false;
    Skipped = false;
    StatusText.clear();
    SkipButton->setVisible(showSkip);
    const auto rows = ConnectionTexts();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto tab = rows[i].find('\t');
        ConnectPins[i]->setText(Text(rows[i].substr(0, tab)));
        ConnectSignals[i]->setText(Text(rows[i].substr(tab + 1)));
    }
    PortErrorLabel->clear();
    ChipLabel->setText(Text(Programmer.ChipName()));
    setWindowTitle(Text(withMonitor ? ptProgrammingWithMonitor : ptProgrammingChip, Language));
    ProgressGroupBox->setTitle(Text(ptProgress, Language));
    ProgressBar->setValue(0);
    StartButton->setEnabled(true);
    StartButton->setFocus();
    // The boxes are read again for this showing: the chip on the cable may
    // be another one by now.
    FusesRead = false;
    Programmer.Bits.FusesKnown = false;
    ShowFuseBoxes();
    if (PageControl->currentIndex() == tabFuseBits)
        TabShown(tabFuseBits);
}

bool TProgrammerForm::Execute(bool showSkip, bool withMonitor)
{
    Prepare(showSkip, withMonitor);
    exec();
    return HasOutcome;
}

void TProgrammerForm::ControlsEnabled(bool enabled)
{
    StartButton->setEnabled(enabled);
    PageControl->setEnabled(enabled);
    SkipButton->setEnabled(enabled);
}

void TProgrammerForm::ShowPortErrors(int count) { PortErrorLabel->setText(QStringLiteral("NE=%1").arg(count)); }

void TProgrammerForm::ShowProgress(const std::string& caption, int percent)
{
    if (!caption.empty())
        ProgressGroupBox->setTitle(Text(caption));
    ProgressBar->setValue(std::min(100, std::max(0, percent)));
}

void TProgrammerForm::LockListsToBits()
{
    Programmer.Bits.MemoryLock = std::max(0, MemoryLockList->currentIndex());
    Programmer.Bits.BootLock0 = std::max(0, BootLock0List->currentIndex());
    Programmer.Bits.BootLock1 = std::max(0, BootLock1List->currentIndex());
    for (std::size_t i = 0; i < FuseBoxes.size(); ++i)
        Programmer.Bits.FuseBits[i].Checked = FuseBoxes[i]->isChecked();
}

void TProgrammerForm::Start()
{
    if (IsRunning)
        return;
    if (!Programmer.ActiveHW()) {
        ShowErrorBox(UI, ProgrammerText(ptPortUnavailable, Language) + Programmer.ParallelPort().ErrorText(Language));
        return;
    }
    LockListsToBits();
    TProgrammingChoices choices;
    choices.CheckDevice = CheckDeviceCheckBox->isChecked();
    choices.ChipErase = ChipEraseCheckBox->isChecked();
    choices.WriteProgram = WritePgmCheckBox->isChecked();
    choices.WriteEEPROM = WriteEEPROMCheckBox->isChecked();
    choices.WriteFuseBits = WriteFuseBitsCheckBox->isChecked();
    choices.WriteLockBits = WriteLockBitsCheckBox->isChecked();
    // The images are copied: the worker must not read the model while the
    // window's thread could change it.
    const TProgrammingImages source = Programmer.Images();
    auto words = std::make_shared<std::vector<std::uint16_t>>(source.Program.begin(), source.Program.end());
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(source.EEPROM.begin(), source.EEPROM.end());
    const TProgrammingTarget target = Programmer.Target();
    const TProgrammerOptions options = Programmer.Options;
    ControlsEnabled(false);
    IsRunning = true;
    CancelAsked = false;
    const char language = Language;
    Worker = std::thread([this, words, bytes, source, target, options, choices, language] {
        TProgrammerLink link(Programmer.ParallelPort(), Programmer.Clock(), *WorkerServices, Programmer.Messages, *WorkerHost);
        link.InvertedSignals = options.InvertedSignals;
        link.LowerSpeed = options.LowerSpeed;
        link.Language = language;
        TProgrammingRun run(link, Programmer.Bits, Programmer.ParallelPort());
        TProgrammingImages images{*words, source.LastWord, *bytes, source.LastEEPROM};
        TRunOutcome outcome = TRunOutcome::Failed;
        try {
            outcome = run.Run(images, choices, target);
        } catch (const std::exception&) {
            // Run reports its own failures; nothing else may escape a thread.
        }
        QMetaObject::invokeMethod(this, [this, outcome] { RunFinished(outcome); }, Qt::QueuedConnection);
    });
}

void TProgrammerForm::RunFinished(TRunOutcome outcome)
{
    if (Worker.joinable())
        Worker.join();
    IsRunning = false;
    Programmer.SaveSimulatedChip();
    ControlsEnabled(true);
    HasOutcome = true;
    LastOutcome = outcome;
    if (OnRunFinished)
        OnRunFinished();
    done(outcome == TRunOutcome::Succeeded ? QDialog::Accepted : QDialog::Rejected);
}

void TProgrammerForm::reject()
{
    // During a run Cancel only asks; the run's next step confirms.
    if (IsRunning) {
        CancelAsked = true;
        return;
    }
    QDialog::reject();
}

void TProgrammerForm::TabShown(int index)
{
    // Read once each time the window is shown, and again as long as the
    // chip could not be read: boxes never read are unknown and disabled.
    if (index != tabFuseBits || (FusesRead && Programmer.Bits.FusesKnown) || IsRunning || Programmer.Bits.FuseBits.empty())
        return;
    FusesRead = true;
    bool read = false;
    std::string why; // the port's reason, when it could not be claimed
    if (Programmer.ActiveHW()) {
        // The boxes start from what the chip holds, so that a write changes
        // only what the user changes.
        IProgrammerHost host;
        TProgrammerLink link(Programmer.ParallelPort(), Programmer.Clock(), UI, Programmer.Messages, host);
        link.InvertedSignals = Programmer.Options.InvertedSignals;
        link.LowerSpeed = Programmer.Options.LowerSpeed;
        link.Language = Language;
        link.SetChip(Programmer.Target().Delays);
        TPortClaim claim(Programmer.ParallelPort());
        if (claim)
            read = Programmer.Bits.ReadFuseBits(link);
        else
            why = Programmer.ParallelPort().ErrorText(Language);
    } else {
        why = Programmer.ParallelPort().ErrorText(Language);
    }
    if (!read)
        Programmer.Bits.FusesKnown = false;
    ShowFuseBoxes();
    if (!read)
        FuseStateLabel->setText(Text(ProgrammerText(ptFuseReadFailed, Language) + (why.empty() ? "" : ": " + why)));
}

void TProgrammerForm::ShowFuseBoxes()
{
    const bool known = Programmer.Bits.FusesKnown;
    FuseStateLabel->setText(QString());
    for (std::size_t i = 0; i < FuseBoxes.size(); ++i) {
        const QSignalBlocker quiet(FuseBoxes[i]);
        FuseBoxes[i]->setChecked(known && Programmer.Bits.FuseBits[i].Checked);
        FuseBoxes[i]->setEnabled(known);
    }
}

void TProgrammerForm::FuseToggled(std::size_t index, bool checked)
{
    const std::string& name = Programmer.Bits.FuseBits[index].Name;
    // SPIEN unprogrammed or RSTDISBL programmed: the chip can no longer be
    // reached through the serial programming cable.
    const bool ends = (name == "SPIEN" && !checked) || (name == "RSTDISBL" && checked);
    if (ends && UI.MessageDlg(ProgrammerText(ptFuseConfirm, Language) + name + ProgrammerText(ptFuseConfirmTail, Language),
                              TMsgDlgType::mtConfirmation, mbYes | mbNo) != TModalResult::mrYes) {
        const QSignalBlocker quiet(FuseBoxes[index]);
        FuseBoxes[index]->setChecked(!checked);
        return;
    }
    Programmer.Bits.FuseBits[index].Checked = checked;
}
