// A settings file that exists but cannot be read: the desktop program says so
// once, in a message box, and the file keeps every value it holds.
#include <QAbstractButton>
#include <QMessageBox>

#include "app/notice_dialogs.h"
#include "app_test_support.h"
#include "dialogs/folder_history.h"
#include "platform/settings_store.h"
#include "support/unreadable.h"

namespace grivlet::app::test {
namespace {

class SettingsNoticeTest : public AppTest {};

TEST_F(SettingsNoticeTest, UnreadableFileIsReportedOnceAndKept) {
    SettingsStore store = SettingsStore::user();
    ASSERT_TRUE(store.write(FolderHistory::kKey, "Path1", "/data"));
    ASSERT_TRUE(store.write("Software\\Halvorn\\Plotmere\\S10000\\Parameters", "OutputPath", "/out"));
    const std::string before = grivlet::test::read_file(store.file());
    grivlet::test::make_unreadable(store.file());

    show_settings_notices(runner);
    QString text;
    runner.expect("MessageBox", [&text](QDialog& d) {
        auto& box = static_cast<QMessageBox&>(d);
        text = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    {
        grivlet::test::AsUnprivileged unprivileged;
        const auto slots_now = FolderHistory::load(store);
        EXPECT_FALSE(slots_now[0].has_value());
        EXPECT_FALSE(FolderHistory::record(store, "/elsewhere"));
        EXPECT_FALSE(FolderHistory::load(store)[0].has_value());
    }
    set_settings_notice(nullptr);  // the runner ends with the test
    EXPECT_EQ(runner.seen, QStringList{"MessageBox"});
    EXPECT_TRUE(text.contains(QString::fromStdString(store.file().string()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("設定は保存されません。"))) << text.toStdString();
    std::filesystem::permissions(store.file(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(grivlet::test::read_file(store.file()), before);
}

}  // namespace
}  // namespace grivlet::app::test
