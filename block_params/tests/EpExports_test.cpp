/*
 * Checks the exports that Blocktune and Blockpeek have in common, calling them by name as a host
 * program would. The first test needs no form; the others open one in a host widget and look at it
 * from outside through Qt's object names. They fix who may close the form, how a mode decides its
 * size, and what the calls answer when no form or no page is there. Texts come back as pointers
 * into the library, so the tests copy them with Text before the next call.
 */
#include "block_params/tests/EpTesting.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>

namespace {

using namespace ep_testing;

// What differs between the libraries: the answer of EpBoundsExists and whether EpGeomHandle is
// exported at all.
struct Variant {
    const char *library;
    std::int32_t boundsExists;
    bool geomHandle;
};

const Variant Variants[] = {{"Blocktune", 3, true}, {"Blockpeek", 1, false}};

TEST(EpExports, EveryLibraryAnswersThroughItsExports) {
    for (const Variant &v : Variants) {
        SCOPED_TRACE(v.library);
        EpLibrary ep;
        ASSERT_NO_FATAL_FAILURE(ep.Load(v.library));
        EXPECT_EQ(ep.EpGeomHandle != nullptr, v.geomHandle);
        EXPECT_EQ(ep.EpBoundsExists(), v.boundsExists);

        // The text comes back unchanged for the two modes and also for 7, a kind that has no page.
        for (std::int32_t kind : {1, 2, 7})
            EXPECT_EQ(Text(ep.EpFormatParam(kind, u"OPTIC=Mirror;R=0,5;|x")), "OPTIC=Mirror;R=0,5;|x");
        // A null text is accepted and gives an empty result.
        EXPECT_EQ(Text(ep.EpFormatParam(1, nullptr)), "");

        const std::string version = Text(ep.EpGetVersion());
        EXPECT_TRUE(QRegularExpression("^(0[1-9]|[12][0-9]|3[01])-(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)-"
                                       "[0-9]{4}$")
                        .match(QString::fromStdString(version))
                        .hasMatch())
            << version;
        // One result text per library: the next text export overwrites it.
        const char16_t *first = ep.EpGetVersion();
        // No form is open here, so EpGetParam answers with an empty text, and the pointer kept
        // from the version call now reads that.
        ep.EpGetParam();
        EXPECT_EQ(Text(first), "");
    }
}

TEST(EpExports, OnlyTheLibraryClosesItsForm) {
    for (const Variant &v : Variants) {
        SCOPED_TRACE(v.library);
        EpLibrary ep;
        ASSERT_NO_FATAL_FAILURE(ep.Load(v.library));
        QWidget host;
        host.show();
        ep.EpOpen(&host, &host);
        // QPointer turns null when the widget is deleted, which lets the checks below tell a
        // hidden form from a destroyed one.
        QPointer<QWidget> form = host.findChild<QWidget *>("FormBlockParam");
        ASSERT_TRUE(form);
        EXPECT_EQ(form->pos(), QPoint(0, 0));
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->close());
        // Queued events run first, so that a close that takes effect late would still be noticed.
        QApplication::processEvents();
        EXPECT_TRUE(form && form->isVisible());
        ep.EpClose();
        // No events are processed in between: EpClose has to delete the form before it returns.
        EXPECT_FALSE(form);
        // Calls that need the form do nothing without it.
        ep.EpDisplayParam(u"CM=Y;");
        ep.EpEnable(1);
        EXPECT_EQ(Text(ep.EpGetParam()), "");
    }
}

TEST(EpExports, SetModeSizesTheFormToItsPage) {
    EpLibrary peek;
    ASSERT_NO_FATAL_FAILURE(peek.Load("Blockpeek"));
    {
        OpenForm dice(peek, 1);
        std::int32_t width2 = -1, height2 = -1;
        // Both modes of Blockpeek give one size. The -1 start values make sure that the sizes were
        // really written.
        peek.EpSetMode(2, &width2, &height2);
        EXPECT_GT(dice.width, 0);
        EXPECT_EQ(width2, dice.width);
        EXPECT_EQ(height2, dice.height);
        EXPECT_EQ(dice.form->size(), QSize(dice.width, dice.height));
    }

    EpLibrary tune;
    ASSERT_NO_FATAL_FAILURE(tune.Load("Blocktune"));
    OpenForm lamp(tune, 1);
    // The sizes of mode 1, which the OpenForm constructor has already set.
    const QSize blocks(lamp.width, lamp.height);
    EXPECT_TRUE(lamp.Shown("PanelBlocks"));
    EXPECT_FALSE(lamp.Shown("PanelBounds"));
    std::int32_t width = -1, height = -1;
    tune.EpSetMode(2, &width, &height);
    EXPECT_TRUE(lamp.Shown("PanelBounds"));
    EXPECT_GT(width, blocks.width());
    EXPECT_GT(height, blocks.height());
    EXPECT_EQ(lamp.form->size(), QSize(width, height));
    // Another mode shows no page and leaves the sizes as they were.
    std::int32_t keptWidth = 11, keptHeight = 12;
    // 11 and 12 are sizes no page reported, so finding them again shows that nothing was written.
    tune.EpSetMode(0, &keptWidth, &keptHeight);
    EXPECT_EQ(keptWidth, 11);
    EXPECT_EQ(keptHeight, 12);
    EXPECT_FALSE(lamp.Shown("PanelBlocks"));
    EXPECT_FALSE(lamp.Shown("PanelBounds"));
    EXPECT_EQ(Text(tune.EpGetParam()), "");
}

}  // namespace
