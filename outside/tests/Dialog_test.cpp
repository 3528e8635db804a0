/*
 * Tests the message boxes of the Dialog library without opening them, and the form with the
 * yes-to-all buttons by clicking it. The fixture installs a capture callback, so a box call
 * becomes a record and returns an answer chosen by the test. A second callback, set for gathering,
 * takes the notices while questions still go to the capture. The form is built directly, outside
 * the fixture, with a tick source the test moves by hand.
 */
#include "outside/dialog/DialogExports.h"
#include "outside/dialog/FormYesToAll.h"
#include "outside/tests/OutsideTesting.h"
#include "platform/Clock.h"

#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

using namespace outside_testing;

// Holds converted copies of the texts, so a record does not depend on the caller's pointers after
// the call.
struct Recorded {
    std::string entry, text, caption;
};

struct Recorder {
    std::vector<Recorded> boxes;
    std::int32_t answer = DlgResultOk;

    // Static because the library takes a plain function pointer; the context given at registration
    // leads back to the recorder, which must outlive that registration.
    static std::int32_t Capture(void *context, const char16_t *entry, const char16_t *text,
                                const char16_t *caption) {
        auto *self = static_cast<Recorder *>(context);
        self->boxes.push_back({Text(entry), Text(text), Text(caption)});
        return self->answer;
    }
};

class DialogLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadLibrary(library, "Dialog");
        setCapture = Entry<DlgSetCaptureFn>(library, "DlgSetCapture");
        ASSERT_NE(setCapture, nullptr);
        setCapture(&Recorder::Capture, &recorder);
    }
    // The recorder goes away with the fixture, so the library must let go of its address first.
    void TearDown() override {
        if (setCapture)
            setCapture(nullptr, nullptr);
    }

    platform::SharedLibrary library;
    DlgSetCaptureFn setCapture = nullptr;
    Recorder recorder;
};

TEST_F(DialogLibrary, EveryBoxGoesToTheCaptureWithItsTextsAndReturnsItsAnswer) {
    const char *entries[] = {"DlgInformation",      "DlgInformationAutoHide", "DlgStop",
                             "DlgExclamation",      "DlgYesNo",               "DlgYesNoExclamation",
                             "DlgYesNoCancel",      "DlgPrintYesNo",          "DlgTerminateYesNo",
                             "DlgYesNoYesToAllNoToAll"};
    // The same answers are tried on every box, notices included: the capture's answer comes back
    // as it is, not fitted to the buttons of the box.
    const std::int32_t answers[] = {DlgResultYes, DlgResultNo, DlgResultNoToAll};
    for (const char *entry : entries) {
        SCOPED_TRACE(entry);
        // All the entries are called through the type of DlgYesNo, so they must keep the same
        // parameters and result.
        auto box = Entry<DlgYesNoFn>(library, entry);
        ASSERT_NE(box, nullptr);
        for (std::int32_t answer : answers) {
            recorder.boxes.clear();
            recorder.answer = answer;
            EXPECT_EQ(box(nullptr, u"Save changes to \u00e9t\u00e9.kvr?", u"Circuit"), answer);
            ASSERT_EQ(recorder.boxes.size(), 1u);
            EXPECT_EQ(recorder.boxes[0].entry, entry);
            EXPECT_EQ(recorder.boxes[0].text, "Save changes to \u00e9t\u00e9.kvr?");
            EXPECT_EQ(recorder.boxes[0].caption, "Circuit");
        }
        recorder.boxes.clear();
        box(nullptr, nullptr, nullptr);  // null texts are empty, not a crash
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].text, "");
    }
    // The other two entries of the set are there too.
    EXPECT_NE(Entry<DlgSetHandleMainFn>(library, "DlgSetHandleMain"), nullptr);
    EXPECT_NE(Entry<IsRealInStringFn>(library, "IsRealInString"), nullptr);
}

TEST_F(DialogLibrary, WhileGatheringOnlyTheQuestionsAreAsked) {
    auto setGather = Entry<DlgSetGatherFn>(library, "DlgSetGather");
    ASSERT_NE(setGather, nullptr);
    // A recorder of its own, so that the test can see which of the two callbacks got a box.
    Recorder gathered;
    ASSERT_EQ(setGather(&Recorder::Capture, &gathered), 1);
    for (const char *entry : {"DlgInformation", "DlgInformationAutoHide", "DlgStop", "DlgExclamation", "DlgYesNo"})
        Entry<DlgYesNoFn>(library, entry)(nullptr, u"Invalid file format.", u"Phosphor");
    // Gathering ends before the local recorder goes out of scope, and the next DlgStop goes to the
    // capture again.
    setGather(nullptr, nullptr);
    Entry<DlgStopFn>(library, "DlgStop")(nullptr, u"After.", u"Phosphor");

    // Five boxes were called; the four notices came here in call order and DlgYesNo did not.
    ASSERT_EQ(gathered.boxes.size(), 4u);
    EXPECT_EQ(gathered.boxes[2].entry, "DlgStop");
    EXPECT_EQ(gathered.boxes[2].caption, "Phosphor");
    // The question asked during gathering, then the notice shown after it.
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].entry, "DlgYesNo");
    EXPECT_EQ(recorder.boxes[1].text, "After.");
}

TEST_F(DialogLibrary, RealNumbersAreRecognisedInText) {
    auto isReal = Entry<IsRealInStringFn>(library, "IsRealInString");
    ASSERT_NE(isReal, nullptr);
    struct Case {
        const char16_t *text;
        std::int32_t expected;
    };
    // A comma passes as the decimal sign and blanks are allowed around the number but not inside
    // it. "1e999" is refused because it exceeds the range of a double, and a null text counts as
    // no number.
    const Case cases[] = {{u"1.5", 1},   {u" -2e-3 ", 1}, {u"3,25", 1},  {u"7", 1},
                          {u"", 0},      {u"  ", 0},      {u"1.5x", 0},  {u"1 2", 0},
                          {u"1e999", 0}, {u"nan", 0},     {u"1,2,3", 0}, {nullptr, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(Text(c.text));
        EXPECT_EQ(isReal(c.text), c.expected);
    }
}

// The four-answer question, driven by clicks; the clock is ours so that its
// start guard can be passed without waiting.
TEST(FormYesToAll, ButtonsGiveTheirAnswersAfterTheStartGuard) {
    // The first form opens at 1000, is clicked at once, then again at 1250; the next one opens at
    // 2250.
    std::uint32_t now = 1000;
    platform::ScopedTickSource clock([&now] { return now; });
    struct Case {
        const char *button;
        std::int32_t answer;
    };
    const Case cases[] = {{"BitBtnYes", DlgResultYes},
                          {"BitBtnYesToAll", DlgResultYesToAll},
                          {"BitBtnNo", DlgResultNo},
                          {"BitBtnNoToAll", DlgResultNoToAll},
                          {"BitBtnCancel", DlgResultCancel}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        TFormYesToAll form(nullptr, "Replace the phosphor \"P1\"?", "Phosphor");
        form.show();
        auto *button = form.findChild<QPushButton *>(c.button);
        ASSERT_NE(button, nullptr);
        // No tick has passed since the form was shown, so this click must be ignored.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible()) << "answered inside the start guard";
        // The test only fixes that the guard is over after 250 ticks, not its exact length.
        now += 250;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.Result(), c.answer);
        now += 1000;
    }
    TFormYesToAll form(nullptr, "Replace?", "Phosphor");
    form.show();
    now += 250;
    // Escape gives the same result as the Cancel button.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Result(), DlgResultCancel);
}

}  // namespace
