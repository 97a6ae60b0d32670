// SPDX-License-Identifier: MIT
// The configuration page's controls, the two conversions between them and
// configEdited, and the pair rule of the level boxes. The four buttons'
// handlers are in config_page_actions.cpp.
#include "config_page.h"

#include <QStyle>
#include <QValidator>

#include "device_session.h"
#include "shape.h"

namespace talveno::console {

namespace {

// Tooltip shared by both sensor edits of every message row.
const QString kSensorHint = QStringLiteral(
    "Номер датчика, при срабатывании которого будет активировано сообщение. Условие И - "
    "логическое.");
const QString kEnableHint = QStringLiteral("условие анализа состояния датчика");

constexpr int kMessSensorLimit = 2;  // typed characters: -9..99
constexpr int kThresholdLimit = 3;   // typed characters: -99..999
// Inputs before the first analog input are the discrete ones; rows from this index on belong to
// the analog group.
constexpr std::size_t kDiscreteSensors = protocol::kFirstAnalogInput;

// The edits' length limit holds for typing only: a record's 255 still shows
// whole in a two-character edit. QLineEdit's own maxLength would cut texts
// set by the program too, so the limit is a validator, which Qt applies to
// the operator's edits and not to setText. An edit that makes the text
// longer than the limit is refused; shortening an over-long text is allowed.
class TypingLimit final : public QValidator {
public:
    TypingLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    // Only the length is checked, so any characters within the limit pass; a non-integer text is
    // caught later by PageToConfig. For example, with limit 2 the text "12" is Acceptable, and
    // typing one more digit would give "123", which is Invalid and refused.
    State validate(QString& input, int& /*pos*/) const override {
        return input.size() <= limit_ ? Acceptable : Invalid;
    }

private:
    int limit_;
};

// Adapts a size_t index to the int TwoDigits in ui_kit.
QString TwoDigits(std::size_t n) {
    return console::TwoDigits(static_cast<int>(n));
}

QLineEdit* AddEdit(QWidget* parent, const QString& name, int limit, QRect where) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(where);
    // The validator is parented to its edit and is destroyed with it.
    edit->setValidator(new TypingLimit(limit, edit));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, clWhite);
    edit->setPalette(palette);
    return edit;
}

// Level 0 gives a "-0-" box in the default colour; level 1 gives a "-1-" box with red text.
QCheckBox* AddLevelBox(QWidget* parent, const QString& name, int level, QRect where) {
    auto* box = new QCheckBox(level == 0 ? QStringLiteral("-0-") : QStringLiteral("-1-"), parent);
    box->setObjectName(name);
    box->setGeometry(where);
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    if (level == 1) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, clRed);
        box->setPalette(palette);
    }
    return box;
}

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

void SetText(QLineEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(text));
}

}  // namespace

// Every pointer array is filled here: messages, then discrete rows, then analog rows, then
// buttons. The other methods index these arrays without null checks, so construction must finish
// before any of them runs.
ConfigPage::ConfigPage(QWidget* parent, DeviceSession& session, UserDialogs& dialogs,
                       const QDateTime& lastClockTime)
    : QWidget(parent), session_(session), dialogs_(dialogs), lastClockTime_(lastClockTime) {
    setObjectName(QStringLiteral("pConfig"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(6, 6, 620, 498);

    GroupBox2 = new QGroupBox(QStringLiteral(" Сообщения "), Panel1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(6, 4, 222, 488);
    buildMessages();

    GroupBox3 = new QGroupBox(QStringLiteral(" Датчики дискретные "), Panel1);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(234, 4, 380, 390);
    AddLabel(GroupBox3, {}, QStringLiteral("разрешить"), {76, 18, 68, 16},
             {false, 0, Qt::AlignCenter});
    AddLabel(GroupBox3, {}, QStringLiteral("активный уровень"), {152, 18, 120, 16},
             {false, 0, Qt::AlignCenter});
    for (std::size_t s = 0; s < kDiscreteSensors; ++s) {
        // Rows are 26 pixels apart from y 38; sensor index 2, for example, lands at 38 + 2 * 26 =
        // 90.
        buildSensorRow(GroupBox3, static_cast<int>(s), 38 + static_cast<int>(s) * 26);
    }

    GroupBox4 = new QGroupBox(QStringLiteral(" Датчики аналоговые"), Panel1);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setGeometry(234, 400, 380, 92);
    AddLabel(GroupBox4, {}, QStringLiteral("условие -1-"), {268, 16, 100, 16},
             {false, 0, Qt::AlignCenter});
    for (std::size_t i = 0; i < kAdcThresholds; ++i) {
        const int y = 36 + static_cast<int>(i) * 26;
        // Analog rows continue the sensor numbering after the discrete ones, so threshold i shares
        // cbSenseEn and cbSenseAct slot kDiscreteSensors + i.
        const auto s = static_cast<int>(kDiscreteSensors + i);
        buildSensorRow(GroupBox4, s, y);
        AddLabel(GroupBox4, {}, QStringLiteral(">"), {268, y + 2, 10, 18}, {true});
        edADC[i] =
            AddEdit(GroupBox4, QStringLiteral("edADC%1").arg(i), kThresholdLimit, {282, y, 38, 22});
        // The field shows 128 until a record is put onto the page.
        edADC[i]->setText(QStringLiteral("128"));
        // As typed: the trend's threshold follows the field, not the write.
        connect(edADC[i], &QLineEdit::textChanged, this, [this] { publishThresholds(); });
        AddLabel(GroupBox4, {}, QStringLiteral("ед.АЦП"), {326, y + 2, 52, 18});
    }

    buildButtons();
}

void ConfigPage::buildMessages() {
    AddLabel(GroupBox2, {}, QStringLiteral("датчики"), {114, 18, 96, 16},
             {false, 0, Qt::AlignCenter});
    for (std::size_t m = 0; m < kConfigMessages; ++m) {
        // Message rows are 30 pixels apart from y 36; message 0 sits at 36, message 14 at 456.
        const int y = 36 + static_cast<int>(m) * 30;
        const QString mm = TwoDigits(m);
        AddLabel(GroupBox2, {}, QStringLiteral("Сообщение #") + mm, {10, y + 2, 100, 18});
        edMess1[m] = AddEdit(GroupBox2, QStringLiteral("edMess") + mm + QLatin1Char('1'),
                             kMessSensorLimit, {114, y, 36, 22});
        AddLabel(GroupBox2, {}, QStringLiteral("И"), {156, y + 2, 14, 18}, {true});
        edMess2[m] = AddEdit(GroupBox2, QStringLiteral("edMess") + mm + QLatin1Char('2'),
                             kMessSensorLimit, {174, y, 36, 22});
        for (QLineEdit* edit : {edMess1[m], edMess2[m]}) {
            edit->setText(QStringLiteral("0"));
            edit->setToolTip(kSensorHint);
        }
    }
}

void ConfigPage::buildSensorRow(QGroupBox* box, int s, int y) {
    // s indexes the whole sensor arrays, while the label counts from one: index 0 shows "Датчик
    // #1".
    const auto index = static_cast<std::size_t>(s);
    const QString ss = TwoDigits(index);
    AddLabel(box, {}, QStringLiteral("Датчик #%1").arg(s + 1), {10, y + 2, 80, 18});

    QCheckBox* enable = new QCheckBox(box);
    enable->setObjectName(QStringLiteral("cbSenseEn") + ss);
    enable->setGeometry(100, y, 20, 20);
    // Only discrete rows get the coloured background and the tooltip.
    if (index < kDiscreteSensors) {
        enable->setAutoFillBackground(true);
        QPalette palette = enable->palette();
        palette.setColor(QPalette::Window, clScrollBar);
        enable->setPalette(palette);
        enable->setToolTip(kEnableHint);
    }
    cbSenseEn[index] = enable;

    for (int level = 0; level < 2; ++level) {
        const QString name = QStringLiteral("cbSenseAct") + ss + QString::number(level);
        QCheckBox* levelBox = AddLevelBox(box, name, level, {164 + level * 54, y, 50, 20});
        // Each box passes its own sensor and level, so the handler knows which partner to untick.
        connect(levelBox, &QCheckBox::clicked, this,
                [this, s, level] { cbSenseActClick(s, level); });
        cbSenseAct[index][static_cast<std::size_t>(level)] = levelBox;
    }
}

void ConfigPage::buildButtons() {
    // One row per button: where to store its pointer, its icon and tooltip, and the member
    // function its click runs.
    struct ButtonDesign {
        QPushButton** button;
        const char* name;
        QStyle::StandardPixmap picture;
        QString hint;
        void (ConfigPage::*click)();
        QRect where;
    };
    const ButtonDesign buttons[] = {
        {&btLoadConf,
         "btLoadConf",
         QStyle::SP_ArrowDown,
         QStringLiteral("прочитать теекущую конфигурацию из FLASH памяти..."),
         &ConfigPage::btLoadConfClick,
         {640, 20, 64, 56}},
        {&btSendConf,
         "btSendConf",
         QStyle::SP_ArrowUp,
         QStringLiteral("загрузить конфигурацию во FLASH память..."),
         &ConfigPage::btSendConfClick,
         {712, 20, 64, 56}},
        {&btOpen,
         "btOpen",
         QStyle::SP_DialogOpenButton,
         QStringLiteral("открыть файл с конфигурацией..."),
         &ConfigPage::btOpenClick,
         {640, 90, 64, 56}},
        {&btSave,
         "btSave",
         QStyle::SP_DialogSaveButton,
         QStringLiteral("сохранить в файл..."),
         &ConfigPage::btSaveClick,
         {712, 90, 64, 56}},
    };
    for (const ButtonDesign& design : buttons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(design.name));
        button->setGeometry(design.where);
        button->setIcon(style()->standardIcon(design.picture));
        button->setIconSize({32, 32});
        button->setToolTip(design.hint);
        // The member pointer connects the click straight to the handler.
        connect(button, &QPushButton::clicked, this, design.click);
        *design.button = button;
    }

    // stState stays hidden until AskDevice shows the progress of an exchange.
    stState = new QLabel(QStringLiteral("Loading..."), this);
    stState->setObjectName(QStringLiteral("stState"));
    stState->setGeometry(640, 164, 136, 34);
    stState->setAlignment(Qt::AlignCenter);
    stState->setFrameShape(QFrame::Panel);
    stState->setFrameShadow(QFrame::Sunken);
    stState->setAutoFillBackground(true);
    QPalette palette = stState->palette();
    palette.setColor(QPalette::Window, clWhite);
    palette.setColor(QPalette::WindowText, clBlue);
    stState->setPalette(palette);
    QFont font = stState->font();
    font.setBold(true);
    font.setPixelSize(16);
    stState->setFont(font);
    stState->hide();
}

// Copies texts exactly as they stand; turning them into numbers and reporting a bad text is left
// to console::PageToConfig.
ConfigPageModel ConfigPage::pageModel() const {
    ConfigPageModel page;
    for (std::size_t m = 0; m < kConfigMessages; ++m) {
        page.messSensor1[m] = Text(edMess1[m]);
        page.messSensor2[m] = Text(edMess2[m]);
    }
    for (std::size_t s = 0; s < kConfigSensors; ++s) {
        page.senseEn[s] = cbSenseEn[s]->isChecked();
        page.senseAct[s] = {cbSenseAct[s][0]->isChecked(), cbSenseAct[s][1]->isChecked()};
    }
    for (std::size_t i = 0; i < kAdcThresholds; ++i) {
        page.adcThreshold[i] = Text(edADC[i]);
    }
    return page;
}

void ConfigPage::showPageModel(const ConfigPageModel& page) {
    for (std::size_t m = 0; m < kConfigMessages; ++m) {
        SetText(edMess1[m], page.messSensor1[m]);
        SetText(edMess2[m], page.messSensor2[m]);
    }
    // setChecked runs no click handler, so the pair rule stays out of this.
    for (std::size_t s = 0; s < kConfigSensors; ++s) {
        cbSenseEn[s]->setChecked(page.senseEn[s]);
        cbSenseAct[s][0]->setChecked(page.senseAct[s].level0);
        cbSenseAct[s][1]->setChecked(page.senseAct[s].level1);
    }
    // These setText calls also trigger publishThresholds through textChanged.
    for (std::size_t i = 0; i < kAdcThresholds; ++i) {
        SetText(edADC[i], page.adcThreshold[i]);
    }
}

PageConversion ConfigPage::PageToConfig() {
    ExchangeState& state = session_.state();
    // configEdited is passed in as the base and replaced only on success, so a bad text leaves it
    // exactly as it was.
    PageConversion conversion = console::PageToConfig(pageModel(), state.configEdited);
    if (conversion.ok) {
        state.configEdited = conversion.record;
    }
    return conversion;
}

void ConfigPage::ConfigToPage() {
    showPageModel(console::ConfigToPage(session_.state().configEdited));
}

void ConfigPage::noteRecordKnown() {
    // The flag is set before publishing; otherwise publishThresholds would send empty thresholds
    // instead of the edits' values.
    recordKnown_ = true;
    publishThresholds();
}

void ConfigPage::publishThresholds() {
    // Value-initialized, so before any record is known the session receives the default thresholds
    // rather than the edits' 128.
    TrendThresholds thresholds{};
    if (recordKnown_) {
        // Both bounds are checked, so the loop stays inside whichever array is shorter.
        for (std::size_t i = 0; i < kAdcThresholds && i < thresholds.size(); ++i) {
            thresholds[i] = StoredByte(Text(edADC[i]));
        }
    }
    session_.setPageThresholds(thresholds);
}

void ConfigPage::cbSenseActClick(int sensor, int level) {
    // A sensor or level outside the arrays is ignored silently.
    if (sensor < 0 || sensor >= static_cast<int>(kConfigSensors) || level < 0 || level > 1) {
        return;
    }
    // Whether the click ticked or unticked its box, the other one goes off:
    // a pair never shows both levels, and may show neither.
    cbSenseAct[static_cast<std::size_t>(sensor)][static_cast<std::size_t>(1 - level)]->setChecked(
        false);
}

}  // namespace talveno::console
