/*
 * Gives each GUI test a settings folder of its own through the environment and puts the earlier
 * value back afterwards. The free functions find child widgets by object name, failing the test
 * when one is missing, and save pictures of windows under the build folder. A picture is taken
 * from the screen on an X display and otherwise composed from the window's own rendering.
 */
#include "app_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QIcon>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QPixmap>
#include <QTest>
#include <cstdlib>

namespace grivlet::app::test {

// The old value is copied because setenv() may invalidate the pointer from getenv(); had_config_
// tells an unset variable from an empty one.
void AppTest::SetUp() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        had_config_ = true;
        old_config_ = old;
    }
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
}

void AppTest::TearDown() {
    if (had_config_)
        ::setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    // Catches a handler still queued, whose checks would otherwise be skipped silently.
    EXPECT_TRUE(runner.done()) << "a scripted dialog was never run";
}

std::filesystem::path AppTest::sample_folder(const std::string& name) const {
    const std::filesystem::path folder = work() / name;
    std::filesystem::create_directories(folder);
    // Tests get copies so they can write beside the sheets; overwriting allows the same name to be
    // asked for twice.
    for (const auto& entry :
         std::filesystem::directory_iterator(grivlet::test::source_dir() / "samples" / "10000"))
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    return folder;
}

void click(QWidget& parent, const char* object_name) {
    auto* b = parent.findChild<QAbstractButton*>(QString::fromLatin1(object_name));
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_NE(b, nullptr) << "no button " << object_name;
    // Qt ignores click() on a disabled button, so without this check the test would fail later and
    // less clearly.
    ASSERT_TRUE(b->isEnabled()) << object_name << " is disabled";
    b->click();
}

void screenshot(QWidget& window, const std::string& name) {
    window.show();
    window.raise();
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    const std::filesystem::path dir = grivlet::test::binary_dir() / "screenshots";
    std::filesystem::create_directories(dir);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // On an X display (scripts/screenshots: Xvfb with a window manager) the
        // picture is the screen under the window's frame, as a user sees it.
        QTest::qWait(400);  // the window manager puts its frame round the window
        const QRect frame = window.frameGeometry();
        const QPixmap framed = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(),
                                                                           frame.width(), frame.height());
        EXPECT_FALSE(framed.isNull());
        EXPECT_TRUE(framed.save(qpath(dir / (name + ".png")), "PNG"));
        return;
    }
    const QPixmap content = window.grab();
    EXPECT_FALSE(content.isNull());
    // The offscreen platform draws no window frame: a plain caption bar with the
    // window's title goes above the picture.
    const int bar = 26;
    QPixmap image(content.width(), content.height() + bar);
    image.fill(QColor(0x3c, 0x5a, 0x82));
    {
        // The block ends the painter before the image is saved.
        QPainter p(&image);
        p.drawPixmap(0, bar, content);
        QFont font = QApplication::font();
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        int x = 8;
        // A window without a system menu (the progress window) shows no icon.
        const Qt::WindowFlags flags = window.windowFlags();
        // Without CustomizeWindowHint the window has default decorations, which include the menu.
        const bool system_menu =
            !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowSystemMenuHint);
        const QIcon icon = window.windowIcon();
        if (system_menu && !icon.isNull()) {
            p.drawPixmap(6, 5, icon.pixmap(16, 16));
            x = 28;
        }
        // An image 400 wide with an icon leaves 400 - 28 - 4 = 368 for the title.
        p.drawText(QRect(x, 0, image.width() - x - 4, bar), Qt::AlignVCenter | Qt::AlignLeft,
                   window.windowTitle());
    }
    EXPECT_TRUE(image.save(qpath(dir / (name + ".png")), "PNG"));
}

QString label_text(QWidget& parent, const char* object_name) {
    auto* l = parent.findChild<QLabel*>(QString::fromLatin1(object_name));
    EXPECT_NE(l, nullptr) << "no label " << object_name;
    return l ? l->text() : QString();
}

QString qpath(const std::filesystem::path& p) {
    return QFile::decodeName(QByteArray::fromStdString(p.native()));
}

}  // namespace grivlet::app::test
