// The progress window's frame: nothing the user does to the window ends it or
// the run, its size is fixed (no maximise, no resizing) yet shows every line
// whole, and on an X display (tests/scripts/progress_frame_x11.sh: Xvfb with
// openbox) the window manager is told a dialog with a title and no button.
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <iostream>

#include "app/qt_host.h"
#include "app/qt_text.h"
#include "app/work_job_view.h"
#include "app_test_support.h"
#include "job/work_job.h"
#include "platform/cp932.h"

namespace grivlet::app::test {
namespace {

class ProgressFrameTest : public AppTest {
protected:
    QtHost host{runner};
};

TEST_F(ProgressFrameTest, CloseRequestsDuringARunLeaveTheWindowAndTheRunGoesOn) {
    CWorkJobDlg job(host);
    ASSERT_TRUE(job.create(100));
    job.advance("a", 10);
    CWorkJobView* window = host.progress_window();
    ASSERT_NE(window, nullptr);
    QTest::qWaitForWindowExposed(window);

    // A close box or Alt+F4: the window system's close event on the window.
    QCloseEvent from_window_manager;
    QCoreApplication::sendEvent(window->windowHandle(), &from_window_manager);
    EXPECT_FALSE(from_window_manager.isAccepted());
    EXPECT_FALSE(window->close());
    QTest::keyClick(window, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(host.progress_window(), window);

    job.advance(J("map0902.dat"), 30);
    EXPECT_EQ(window->percent_text(), QStringLiteral("40%"));
    EXPECT_EQ(window->item_text(), QStringLiteral("MAP0902.DAT"));
    job.destroy();
    EXPECT_EQ(host.progress_window(), nullptr);
}

TEST_F(ProgressFrameTest, TheSizeIsFixedAndALongerLineWidensItWhileNothingNarrowsIt) {
    CWorkJobDlg job(host);
    ASSERT_TRUE(job.create(100));
    CWorkJobView* window = host.progress_window();
    ASSERT_NE(window, nullptr);
    const auto fixed = [](const QWidget& w) {
        EXPECT_EQ(w.minimumSize(), w.maximumSize());
        // What reaches the window manager as its size hints.
        EXPECT_EQ(w.windowHandle()->minimumSize(), w.windowHandle()->maximumSize());
    };
    fixed(*window);
    const int first = window->width();
    EXPECT_GE(first, 420);

    const std::string path = "/data/" + std::string(120, 'x') + "/map0901.dat";
    job.advance(J(path), 1);
    QApplication::processEvents();
    fixed(*window);
    auto* item = window->findChild<QLabel*>(QStringLiteral("text1044"));
    ASSERT_NE(item, nullptr);
    EXPECT_GT(window->width(), first);
    EXPECT_GE(item->width(), QFontMetrics(item->font()).horizontalAdvance(item->text()));
    const int wide = window->width();

    job.advance("b", 1);
    QApplication::processEvents();
    fixed(*window);
    EXPECT_EQ(window->width(), wide);
    job.destroy();
}

constexpr WId kRootWindow = 0;  // the root window, for x_property

// xprop's value of one property of a window ("" when it is not set).
QString x_property(WId window, const char* name) {
    QProcess xprop;
    const QStringList which = window == kRootWindow ? QStringList{QStringLiteral("-root")}
                                                     : QStringList{QStringLiteral("-id"), QString::number(window)};
    xprop.start(QStringLiteral("xprop"), which + QStringList{QString::fromLatin1(name)});
    EXPECT_TRUE(xprop.waitForFinished(10000));
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    return out.contains(QStringLiteral("not found")) ? QString() : out;
}

// A property of 32-bit numbers: "NAME(TYPE) = 0x1, 0x6, 0x0, 0x0, 0x0".
std::vector<unsigned> numbers(const QString& text) {
    std::vector<unsigned> values;
    const QString list = text.section(QLatin1Char('='), 1);
    for (const QString& v : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) values.push_back(v.trimmed().toUInt(nullptr, 0));
    return values;
}

TEST_F(ProgressFrameTest, OnAnXDisplayTheWindowManagerIsToldADialogWithATitleAndNoButton) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (tests/scripts/progress_frame_x11.sh)";
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) GTEST_SKIP() << "no xprop (x11-utils)";
    CWorkJobDlg job(host);
    ASSERT_TRUE(job.create(100));
    CWorkJobView* window = host.progress_window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const WId id = window->winId();

    // flags, functions, decorations, input mode, status.
    const std::vector<unsigned> motif = numbers(x_property(id, "_MOTIF_WM_HINTS"));
    ASSERT_EQ(motif.size(), 5u);
    constexpr unsigned kFunctionsGiven = 0x1, kDecorationsGiven = 0x2;
    constexpr unsigned kFuncAll = 0x1, kFuncMinimize = 0x8, kFuncMaximize = 0x10, kFuncClose = 0x20;
    constexpr unsigned kDecorAll = 0x1, kDecorMenu = 0x10, kDecorMinimize = 0x20, kDecorMaximize = 0x40;
    EXPECT_TRUE(motif[0] & kFunctionsGiven);
    EXPECT_EQ(motif[1] & (kFuncAll | kFuncMinimize | kFuncMaximize | kFuncClose), 0u) << motif[1];
    if (motif[0] & kDecorationsGiven)
        EXPECT_EQ(motif[2] & (kDecorAll | kDecorMenu | kDecorMinimize | kDecorMaximize), 0u) << motif[2];

    const QString type = x_property(id, "_NET_WM_WINDOW_TYPE");
    EXPECT_TRUE(type.section(QLatin1Char('='), 1).trimmed().startsWith(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")))
        << type.toStdString();

    const QString size_hints = x_property(id, "WM_NORMAL_HINTS");
    const QRegularExpression least(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    const QRegularExpression most(QStringLiteral("maximum size: (\\d+) by (\\d+)"));
    const auto at_least = least.match(size_hints), at_most = most.match(size_hints);
    ASSERT_TRUE(at_least.hasMatch() && at_most.hasMatch()) << size_hints.toStdString();
    EXPECT_EQ(at_least.captured(1), at_most.captured(1));
    EXPECT_EQ(at_least.captured(2), at_most.captured(2));

    // The window manager's answer, when one runs: a fixed window is neither
    // maximised nor resized. (openbox still allows closing and minimising.)
    if (x_property(kRootWindow, "_NET_SUPPORTING_WM_CHECK").isEmpty()) return;
    QString allowed;
    for (int i = 0; i < 50 && allowed.isEmpty(); ++i) {
        QTest::qWait(100);
        allowed = x_property(id, "_NET_WM_ALLOWED_ACTIONS");
    }
    std::cout << "_NET_WM_ALLOWED_ACTIONS: " << allowed.section(QLatin1Char('='), 1).toStdString();
    ASSERT_FALSE(allowed.isEmpty()) << "the window manager did not take the window";
    EXPECT_FALSE(allowed.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE"))) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains(QStringLiteral("_NET_WM_ACTION_RESIZE"))) << allowed.toStdString();
    job.destroy();
}

}  // namespace
}  // namespace grivlet::app::test
