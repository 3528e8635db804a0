/*
 * Loads two probe libraries at run time and asks questions through each, to show that the
 * installed dialog service is one slot for the whole process and not one per copy of the
 * foundation. The service only records and answers Yes; taking it away then exercises the
 * fallback.
 */
#include "foundation/FDialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordedQuestions final : public DialogService {
  public:
    int ShowDialogBox(QWidget *, int, const QString &text, const QString &caption) override {
        asked.push_back(caption.toStdString() + "|" + text.toStdString());
        return MrYes;
    }
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    std::vector<std::string> asked;
};

using AskFn = int (*)(const char *);

// Two libraries, each with a copy of the foundation linked in: the service
// installed here answers both, and with none installed both are said on stderr
// and answered Cancel.
TEST(DialogSlot, EveryCopyOfTheFoundationAsksTheServiceOfTheProcess) {
    platform::SharedLibrary a, b;
    ASSERT_TRUE(a.LoadFromFolder(platform::ExecutableFolder(), "FoundationProbeA"));
    ASSERT_TRUE(b.LoadFromFolder(platform::ExecutableFolder(), "FoundationProbeB"));
    const AskFn asks[] = {a.Function<AskFn>("ProbeAsk"), b.Function<AskFn>("ProbeAsk")};
    ASSERT_TRUE(asks[0] && asks[1]);

    RecordedQuestions service;
    // The slot is given the address of a local object, so it must be set back before the test
    // returns.
    DialogService *previous = SetDialogService(&service);
    EXPECT_EQ(asks[0]("Merge?"), MrYes);
    EXPECT_EQ(asks[1]("Clear?"), MrYes);
    EXPECT_EQ(service.asked, (std::vector<std::string>{"Probe|Merge?", "Probe|Clear?"}));

    SetDialogService(nullptr);
    const int said = BoxesSaidOnStderr();
    EXPECT_EQ(asks[0]("Merge?"), MrCancel);
    EXPECT_EQ(asks[1]("Clear?"), MrCancel);
    // The count is compared as a difference, since earlier boxes may already be in it; the
    // questions of both libraries add to the one count read here.
    EXPECT_EQ(BoxesSaidOnStderr(), said + 2);
    SetDialogService(previous);
}

}  // namespace
