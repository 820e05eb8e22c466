// The styles page and the style editor.
#include "UiFixture.h"
#include "preferences/PreferencesStore.h"
#include "styles/CleanupPrompts.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "ui/styles/StyleEditorDialog.h"
#include "ui/styles/StyleListModel.h"
#include "ui/styles/StyleRowDelegate.h"
#include "ui/styles/StylesPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;
using Button = ui::StyleRowDelegate::Button;

namespace {

class StylesPageTest : public UiFixture {
protected:
    void SetUp() override {
        storeOnboardingComplete();
        start();
        controller().setSection(AppSection::styles);
        processEvents();
    }
    ui::StylesPage *page() { return root().findChild<ui::StylesPage *>(); }
    void clickRow(const QString &id, Button button) {
        const int row = page()->model()->rowOf(id);
        ASSERT_GE(row, 0) << id.toStdString();
        QListView *list = page()->list();
        const QRect rect = list->visualRect(page()->model()->index(row));
        QTest::mouseMove(list->viewport(), rect.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ui::StyleRowDelegate::buttonRect(rect, button).center());
        processEvents();
    }
    ui::StyleEditorDialog *editor() { return dialog<ui::StyleEditorDialog>(); }
    void fill(ui::StyleEditorDialog *dialog, const QString &name, const QString &description, const QString &prompt) {
        dialog->nameField()->clear();
        QTest::keyClicks(dialog->nameField(), name);
        dialog->descriptionField()->clear();
        QTest::keyClicks(dialog->descriptionField(), description);
        if (!dialog->promptField()->isReadOnly()) {
            dialog->promptField()->clear();
            QTest::keyClicks(dialog->promptField(), prompt);
        }
    }
    QList<CleanupStyle> storedStyles() {
        PreferencesStore preferences(preferencesPath());
        return await(preferences.loadStyles());
    }
    const CleanupStyle *style(const QString &id) {
        for (const CleanupStyle &candidate : controller().styles()) {
            if (candidate.id == id) return &candidate;
        }
        return nullptr;
    }
};

TEST_F(StylesPageTest, CreatingAStyleFillsTheDescriptionAndMakesItActive) {
    screenshot(&root(), u"styles"_s);
    click(page()->newStyleButton());
    ui::StyleEditorDialog *dialog = editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"Create cleanup style"_s);
    EXPECT_EQ(dialog->resetButton(), nullptr);
    fill(dialog, u"  Friendly email "_s, QString(), u"Write it as a warm, short email."_s);
    screenshot(dialog, u"style-editor"_s);
    click(dialog->primaryButton());
    waitFor([&] {
        return controller().styles().size() == builtInCleanupStyles().size() + 1 &&
               controller().settings().selectedStyleId == controller().styles().last().id;
    });
    const CleanupStyle created = controller().styles().last();
    EXPECT_TRUE(created.id.startsWith(u"custom-"_s));
    EXPECT_EQ(created.name, u"Friendly email"_s);
    EXPECT_EQ(created.description, u"Custom cleanup instructions"_s);
    EXPECT_EQ(created.colorValue, 0xFFF9A8D4u);
    EXPECT_EQ(controller().settings().selectedStyleId, created.id);
    waitFor([&] {
        return page()->model()->index(page()->model()->rowOf(created.id)).data(ui::StyleListModel::SelectedRole).toBool();
    });
}

struct InvalidCase {
    const char *name;
    QString styleName;
    QString prompt;
    QString error;  // shown under the name; empty when the dialog just stays
};

class InvalidStyles : public StylesPageTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidStyles, KeepTheEditorOpenAndSaveNothing) {
    const InvalidCase &row = GetParam();
    click(page()->newStyleButton());
    ui::StyleEditorDialog *dialog = editor();
    fill(dialog, row.styleName, u"desc"_s, row.prompt);
    click(dialog->primaryButton());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(controller().styles().size(), builtInCleanupStyles().size());
    EXPECT_EQ(dialog->nameError()->isVisible(), !row.error.isEmpty());
    if (!row.error.isEmpty()) {
        EXPECT_EQ(dialog->nameError()->text(), row.error);
    }
    dialog->reject();
}

INSTANTIATE_TEST_SUITE_P(
    Names, InvalidStyles,
    ::testing::Values(InvalidCase{"blankName", u"   "_s, u"Do it."_s, QString()},
                      InvalidCase{"blankPrompt", u"Memo"_s, u"  "_s, QString()},
                      InvalidCase{"nameOfABuiltInStyle", u"clear"_s, u"Do it."_s,
                                  u"Another style is already called “clear”. Choose a different name."_s}),
    CaseName());

TEST_F(StylesPageTest, EditingABuiltInStyleOffersItsDefaultBack) {
    const int place = page()->model()->rowOf(u"clear"_s);
    clickRow(u"clear"_s, Button::edit);
    ui::StyleEditorDialog *dialog = editor();
    ASSERT_NE(dialog->resetButton(), nullptr);
    fill(dialog, u"Crisp"_s, u"Short"_s, u"Be crisp."_s);
    click(dialog->primaryButton());
    waitFor([&] { return style(u"clear"_s)->name == u"Crisp"_s; });
    EXPECT_EQ(page()->model()->rowOf(u"clear"_s), place);
    ASSERT_TRUE(style(u"clear"_s)->isBuiltIn);

    clickRow(u"clear"_s, Button::edit);
    click(editor()->resetButton());
    waitFor([&] { return *style(u"clear"_s) == *findBuiltInCleanupStyle(u"clear"_s); });
    // Stored as the built-in style again, i.e. without an override.
    waitFor([&] {
        for (const CleanupStyle &stored : storedStyles()) {
            if (stored.id == u"clear") return stored == *findBuiltInCleanupStyle(u"clear"_s);
        }
        return false;
    });
}

TEST_F(StylesPageTest, TheNoneStyleKeepsItsInstructionsButCanBeRenamed) {
    clickRow(u"none"_s, Button::edit);
    ui::StyleEditorDialog *dialog = editor();
    EXPECT_TRUE(dialog->promptField()->isReadOnly());
    EXPECT_NE(find<QLabel>(u"The None style always bypasses cleanup. Create another style to use custom instructions."_s),
              nullptr);
    fill(dialog, u"Raw"_s, QString(), QString());
    click(dialog->primaryButton());
    waitFor([&] { return style(u"none"_s)->name == u"Raw"_s; });
    EXPECT_EQ(controller().settings().selectedStyleId, u"clear"_s);  // an edit does not select
}

TEST_F(StylesPageTest, UseSelectsAndDeletingTheActiveCustomStyleFallsBackToClear) {
    const CleanupStyle custom{.id = u"custom-1"_s, .name = u"Mine"_s, .description = u"d"_s, .prompt = u"p"_s,
                              .colorValue = 0xFFF9A8D4u, .isBuiltIn = false};
    await(controller().saveStyle(custom, true));
    processEvents();
    // Built-in styles have no delete button, even under the pointer.
    clickRow(u"clear"_s, Button::remove);
    EXPECT_NE(style(u"clear"_s), nullptr);

    clickRow(u"custom-1"_s, Button::remove);
    waitFor([&] { return style(u"custom-1"_s) == nullptr; });
    EXPECT_EQ(controller().settings().selectedStyleId, u"clear"_s);

    const QString other = builtInCleanupStyles().last().id;
    clickRow(other, Button::use);
    waitFor([&] { return controller().settings().selectedStyleId == other; });
}

}  // namespace
