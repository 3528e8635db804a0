/*
 * Checks how a log turns a message code and its arguments into text and how it sends them through
 * a window. A caller sets the text, then the arguments, and then either formats in place or posts.
 * Posting breaks the text and arguments into single window messages, which the receiving log puts
 * together, formats with its own catalog and passes to onShow. The last test works on the log
 * shared by the whole module, so it has to undo its settings.
 */
#include "phosphor/services/LogMaster.h"

#include "phosphor/services/Module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Shown {
    int type;
    std::u16string text;
};

// A receiving window that hands every protocol message to a log, as the
// phosphor page does with its own log.
class ForwardingWindow : public LogWindow {
  public:
    // Keeps only a reference, so the receiving log must outlive the window.
    explicit ForwardingWindow(TLogMaster &receiver_) : receiver(receiver_) {}
    void SendLogMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override {
        ++nMessages;
        receiver.ReceiveWindowMessage(message, wParam, lParam);
    }
    TLogMaster &receiver;
    int nMessages = 0;
};

// Types other than error and warning are set as plain messages. The arguments come after the text,
// the order a caller uses, and both are set even when nArgs is smaller.
std::u16string Formatted(TLogMaster &log, int type, const char16_t *text, int nArgs,
                         const char16_t *a1 = u"", const char16_t *a2 = u"") {
    if (type == LogTypeError)
        log.SetError(text, nArgs);
    else if (type == LogTypeWarning)
        log.SetWarning(text, nArgs);
    else
        log.SetMessage(text, nArgs);
    log.SetArgText(1, a1);
    log.SetArgText(2, a2);
    log.Format();
    return log.Text().Str();
}

TEST(LogMaster, CatalogSizes) {
    TLogMaster log;
    log.FillCatalog();
    EXPECT_EQ(log.messages.Count(), 52);
    // "#ER_NSL=Solver %lf not found." is dropped.
    EXPECT_EQ(log.errors.Count(), 180);
    EXPECT_EQ(log.warnings.Count(), 30);
    // An index of -1 means the code is not in the catalog.
    EXPECT_EQ(log.errors.IndexOf(u"#ER_NSL"), -1);
}

TEST(LogMaster, FormatsCodesAndTexts) {
    TLogMaster log;
    log.FillCatalog();
    struct Case {
        int type;
        const char16_t *text;
        int nArgs;
        const char16_t *a1;
        const char16_t *a2;
        const char16_t *expected;
    };
    // A code missing from the catalog, such as #ER_FNF, is shown itself after the word for its
    // kind. An empty argument can show as a placeholder: #ER_OOM with only "100" gives "N=100 of
    // <unknow>".
    const Case cases[] = {
        {3, u"#ER_FOF", 2, u"lamp.kvr", u"", u"Failed to open file lamp.kvr."},
        {3, u"#ER_FNF", 2, u"", u"", u"Error #ER_FNF."},
        {2, u"#PH1647", 2, u"Medium 1", u"", u"Different refractive index of matrix for conversion medium Medium 1."},
        {2, u"#CM0000", 2, u"Edit", u"Name", u"Edit Name not found."},
        {1, u"#ST_+OK", 0, u"", u"", u"+Ok."},
        {1, u"#PB_RVF", 2, u"3", u"7", u"View Factor Calculation (3/7):"},
        {3, u"#ER_OOM", 1, u"100", u"", u"Failed to allocate memory for array N=100 of <unknow>."},
        {3, u"#EG0283", 2, u"4", u"", u"Failed to calculate dislocation density in layer N=4."},
        {1, u"#EG0103", 2, u"Kappa", u"GaN", u" Property 'Kappa' not found in material 'GaN'."},
        // Not a code (too long or no marker): copied literally, "%" and all.
        {3, u"#ER_TOOLONG", 2, u"x", u"y", u"#ER_TOOLONG"},
        {3, u"Name 100%ls %s %n", 2, u"x", u"y", u"Name 100%ls %s %n"},
    };
    for (const Case &c : cases) {
        // Copies each 16-bit character into a char, which is enough because the texts in the table
        // are plain ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(Formatted(log, c.type, c.text, c.nArgs, c.a1, c.a2), c.expected);
        // Formatting uses the message up, so nothing may be left pending for a later post.
        EXPECT_FALSE(log.Pending());
    }
    // Before the catalog is filled codes show as missing ones.
    TLogMaster empty;
    EXPECT_EQ(Formatted(empty, 3, u"#ER_FOF", 2, u"f"), u"Error #ER_FOF.");
    EXPECT_EQ(Formatted(empty, 2, u"#PH1647", 2, u"f"), u"Warning #PH1647.");

    Wstring prefix;
    // The prefix follows the kind set last, and a plain message has none.
    log.SetWarning(u"x", 0);
    log.Prefix(prefix);
    EXPECT_EQ(prefix.Str(), u"Warning: ");
    log.SetError(u"x", 0);
    log.Prefix(prefix);
    EXPECT_EQ(prefix.Str(), u"Error: ");
    log.SetMessage(u"x", 0);
    log.Prefix(prefix);
    EXPECT_EQ(prefix.Str(), u"");
}

TEST(LogMaster, WindowProtocolStreamsAMessage) {
    // The sender's catalog stays empty on purpose of the check: it sends the bare code, and the
    // receiver's catalog supplies the wording.
    TLogMaster sender;
    TLogMaster receiver;
    receiver.FillCatalog();
    std::vector<Shown> shown;
    receiver.onShow = [&](int type, const std::u16string &text) { shown.push_back({type, text}); };
    ForwardingWindow window(receiver);

    // Without posting or without a window nothing is sent.
    sender.SetError(u"#ER_FOF", 1);
    // Posting needs both a window and EnablePosting. This call lacks both and the next one lacks
    // only the second, so the count stays 0.
    sender.PostToWindow(true);
    sender.SetWindow(&window);
    sender.PostToWindow(true);
    EXPECT_EQ(window.nMessages, 0);

    sender.EnablePosting(true);
    sender.SetError(u"#ER_FOF", 1);
    sender.SetArgText(1, u"a.kvr");
    sender.PostToWindow(true);
    // 1 + 7 characters of text, 1 + 5 of argument 1, and the show message.
    EXPECT_EQ(window.nMessages, 1 + 7 + 1 + 5 + 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, LogTypeError);
    EXPECT_EQ(shown[0].text, u"Failed to open file a.kvr.");

    // An unknown show message is reported as #ER_USM through the same window.
    receiver.SetWindow(&window);
    receiver.EnablePosting(true);
    EXPECT_TRUE(receiver.ReceiveWindowMessage(LogShowMessage, 7, 9));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, u"Unknowed solver message wparam=7 lparam=9.");
    // A message number outside the protocol returns false and shows nothing, whereas the unknown
    // show message above still counts as handled.
    EXPECT_FALSE(receiver.ReceiveWindowMessage(42, 0, 0));
}

TEST(LogMaster, ReportMessageUsesTheModuleLog) {
    TLogMaster &log = ModuleLog();
    log.FillCatalog();
    std::vector<Shown> shown;
    log.onShow = [&](int type, const std::u16string &text) { shown.push_back({type, text}); };
    ForwardingWindow window(log);
    log.SetWindow(&window);
    log.EnablePosting(true);

    ReportMessage("ER", u"#ER_IFF", 12, u"");
    ReportMessage("WR", u"#PH1647", u"Mix", u"");
    ReportMessage("XX", u"#ER_IFV", u"", u"");  // unknown kind: nothing happens
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, u"Invalid file format. Line 12.");
    EXPECT_EQ(shown[1].type, LogTypeWarning);

    // The module log outlives this test, while the window and the vector captured by onShow are
    // locals. Left in place, they would dangle for the next message.
    log.SetWindow(nullptr);
    log.EnablePosting(false);
    log.onShow = nullptr;
}

}  // namespace
