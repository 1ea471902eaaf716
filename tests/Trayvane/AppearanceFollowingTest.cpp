/*
 * Checks that the program's panels, windows, sheets, settings pages and control-item menu repaint
 * in the new appearance when the demo desktop's dark-appearance box is toggled while they are
 * open, and that one shown again after a switch uses the appearance of that moment. Each case is
 * built by a fixture factory that returns an OpenWindow: a shared owner plus callables to reach,
 * show and close the window. A test takes pictures with `shot` and compares them with
 * `difference`, or compares held palette and style-sheet colours with `colourDifference`, against
 * a fresh copy made after the switch. The fixture saves the application palette before it forces
 * light and puts it back when it is destroyed. The last test measures text contrast to check that
 * disabled menu entries and controls read as disabled in both appearances.
 */
#include "DemoDesktop/DesktopAppearance.h"
#include "DemoDesktop/DesktopWindow.h"
#include "ProgramOnDesktop.h"
#include "Support/Rewire.h"
#include "Trayvane/Help/AboutWindow.h"
#include "Trayvane/Help/HelpWindow.h"
#include "Trayvane/Onboarding/PermissionGuideView.h"
#include "Trayvane/Onboarding/PermissionGuideWindowController.h"
#include "Trayvane/Panels/BelowBarController.h"
#include "Trayvane/Panels/BelowBarPanel.h"
#include "Trayvane/Panels/SearchController.h"
#include "Trayvane/Panels/SearchPanel.h"
#include "Trayvane/Panels/SearchWindow.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/ProfileDeleteSheet.h"
#include "Trayvane/Settings/ProfileNameSheet.h"
#include "Trayvane/Settings/ProfilesModel.h"
#include "Trayvane/Settings/RuleAddSheet.h"
#include "Trayvane/Settings/RulesSettingsView.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Settings/SectionsSettingsView.h"
#include "Trayvane/Settings/SettingsNavigation.h"
#include "Trayvane/Settings/SettingsRootView.h"
#include "Trayvane/Settings/SettingsWindowController.h"
#include "Trayvane/StatusItem/ControlItem.h"
#include "Trayvane/Support/FeedbackAction.h"
#include "Trayvane/Support/UpdateCheckAction.h"
#include "Trayvane/Theme/Appearance.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMetaEnum>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using core::BelowBarEntry;
using core::SearchCandidate;
using core::Section;

namespace {

// One window of the program: made in the appearance of the moment, then
// shown, hidden and shown again as the program does.
using AuxiliaryServices = app::AuxiliaryWindowServices;

// A window under test, kept behind type-erased callables so that every test loop can treat panels,
// windows and sheets alike.
struct OpenWindow {
    // Holds the made objects as a shared_ptr<void> of whatever type, so they live exactly as long
    // as this OpenWindow.
    std::shared_ptr<void> owner;
    // Asked for after `show` in every test, and again each time it is needed rather than kept.
    std::function<QWidget*()> window;
    std::function<void()> show;
    std::function<void()> close;
};

// Empty when the two images are the same; otherwise how they differ.
std::string difference(const QImage& a, const QImage& b) {
    // Different sizes are reported before any pixel is read, because reading the second image at
    // the first one's coordinates could go out of range.
    if (a.size() != b.size()) {
        return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    }
    // Both images go to the same 32-bit format, so pixel() values compare colour against colour
    // and not one storage layout against another.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    std::string first;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            if (left.pixel(x, y) != right.pixel(x, y)) {
                // Only the first differing pixel is described. For example, three differing pixels
                // with the first at (4, 2) give "3 pixels differ, first at (4, 2): #aarrggbb and
                // #aarrggbb".
                if (count++ == 0) {
                    first = " first at (" + std::to_string(x) + ", " + std::to_string(y) +
                            "): " + left.pixelColor(x, y).name(QColor::HexArgb).toStdString() + " and " +
                            right.pixelColor(x, y).name(QColor::HexArgb).toStdString();
                }
            }
        }
    }
    // The empty string means equal, so callers compare the result with "" and gtest prints the
    // description when the check fails.
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first;
}

// The program's windows on the demo desktop, whose appearance is switched as
// a person switches it: with the desktop's "Dark appearance" box.
struct AppearanceFollowingTest : ::testing::Test, pellacor::testing::DesktopWithIcons {
    // Member initializers run before the constructor body, so this is the palette from before
    // `apply(false)`. The destructor restores it, so a dark palette left by one test cannot reach
    // the next.
    QPalette saved = QApplication::palette();
    // The demo desktop over the base's platform; it owns the "controls-dark" check box that
    // `setDark` looks up by object name.
    demo::DesktopWindow desktop{platform};

    // Every test starts in light, whatever the appearance was before.
    AppearanceFollowingTest() { demo::DesktopAppearance::apply(false); }
    ~AppearanceFollowingTest() override { QApplication::setPalette(saved); }

    // Switches the appearance through the desktop's own control rather than by setting a palette
    // directly, so the program sees the change the way it sees a person's.
    void setDark(bool dark) {
        auto* box = desktop.findChild<QCheckBox*>("controls-dark");
        // A failing ASSERT inside this helper returns only from `setDark`, so the calling test
        // carries on after the failure is recorded.
        ASSERT_NE(box, nullptr);
        box->setChecked(dark);
        // Delivers whatever events the toggle posted, so the next picture already sees the switch.
        QCoreApplication::processEvents();
    }

    // The window as it stands once every icon it asked for has arrived (an
    // icon still on its way would draw as its placeholder in one picture and
    // as itself in the next).
    QImage shot(QWidget& window) {
        // Alternates between Qt events and the executor's tasks until a pass of runUntilIdle runs
        // nothing, because each side can queue work for the other.
        do {
            QCoreApplication::processEvents();
        } while (executor.runUntilIdle() > 0);
        // The keyboard's ring, which a window opening shows on whichever
        // control it gives the keyboard, is no part of the appearance.
        window.setAttribute(Qt::WA_KeyboardFocusChange, false);
        // Renders the widget into a pixmap and converts it to an image for pixel comparison.
        return window.grab().toImage();
    }

    // The search panel over the given candidates; its window is the SearchWindow's panel, not the
    // SearchWindow itself.
    OpenWindow searchPanel(std::vector<SearchCandidate> candidates) {
        auto window = std::make_shared<app::SearchWindow>(app::SearchWindow::Services{
            platform->screens(), platform->input(), platform->programWindows(), icons, {}});
        // The model's function returns each id unchanged, so any text it derives from an id is the
        // id itself.
        auto model = std::make_shared<app::SearchModel>([](const std::string& id) { return id; });
        auto controller = std::make_shared<app::SearchController>(model, window, icons, [] {});
        // Pairs the window with the controller so that the owner keeps both alive together.
        auto owner = std::make_shared<
            std::pair<std::shared_ptr<app::SearchWindow>, std::shared_ptr<app::SearchController>>>(
            window, controller);
        // Each call to `show` passes the same candidates, so the panel shows the same content each
        // time it is reopened; `close` passes a fixed string.
        return {owner, [window] { return static_cast<QWidget*>(window->panel()); },
                [controller, candidates] { controller->show(candidates); },
                [controller] { controller->close("テスト"); }};
    }

    // The below-bar panel over the given entries, placed against a fixed control rectangle.
    OpenWindow belowBarPanel(std::vector<BelowBarEntry> entries) {
        auto controller = std::make_shared<app::BelowBarController>(
            app::BelowBarController::Services{platform->screens(),
                                              platform->input(),
                                              platform->statusBar(),
                                              platform->input(),
                                              platform->programWindows(),
                                              icons,
                                              [](const std::string& id) { return id; },
                                              {}});
        // Replaces the controller's `controlFrame` action so that the frame it asks for always
        // matches the rectangle later passed to `show`.
        rewire(*controller, [&](auto& actions) {
            actions.controlFrame = [] { return std::optional<core::Rect>(core::Rect(1180, 958, 28, 24)); };
        });
        return {controller, [controller] { return static_cast<QWidget*>(controller->panel()); },
                [controller, entries] { controller->show(entries, core::Rect(1180, 958, 28, 24)); },
                [controller] { controller->close(); }};
    }

    // Services shared by the auxiliary windows; the third member is left empty.
    AuxiliaryServices windowServices() const {
        return {platform->screens(), platform->input(), {}, platform->programWindows()};
    }

    // The help window over a small document parsed from inline markdown, with three heading
    // levels, bold text and a list item, in the "ja" language.
    OpenWindow helpWindow() {
        auto help = std::make_shared<app::HelpWindow>(
            windowServices(),
            [] { return core::HelpDocument::parse("# 題\n## はじめに\n### 最初\n**強調**と本文\n- 点\n"); },
            "ja");
        return {help, [help] { return help->window(); }, [help] { help->show(); }, [help] { help->close(); }};
    }

    OpenWindow aboutWindow() {
        auto about = std::make_shared<app::AboutWindow>(windowServices());
        return {about, [about] { return about->window(); }, [about] { about->show(); },
                [about] { about->close(); }};
    }

    // The feedback notice. Its URL callable always reports true and its other callable does
    // nothing; the QWidget is reached through `window().window()`.
    OpenWindow feedbackNotice() {
        auto feedback = app::FeedbackAction::create(
            windowServices(), [](const std::string&) { return true; }, [](const std::string&) {});
        return {feedback, [feedback] { return feedback->window().window(); },
                [feedback] { feedback->show({}); }, [feedback] { feedback->window().close(); }};
    }

    // The update notice. `fetch` is empty and the current version is fixed.
    OpenWindow updateNotice() {
        auto update = app::UpdateCheckAction::create({
            .executor = &executor,
            .fetch = {},
            .openURL = [](const std::string&) { return true; },
            .language = "ja",
            .currentVersion = [] { return std::optional<std::string>("1.4"); },
            .window = windowServices(),
        });
        return {update, [update] { return update->window().window(); },
                [update] {
                    // Each `show` prepares the update-available status before showing the window,
                    // so a notice that is reshown has the same content as the first time.
                    update->prepare(core::UpdateCheck::Status::updateAvailable("1.5", "1.4"));
                    update->window().show();
                },
                [update] { update->window().close(); }};
    }

    // The settings window on the given page, over models built anew on every call. The profiles
    // and rules models get the same two profile ids, the one rule row names the second profile,
    // and general is marked trusted.
    OpenWindow settingsWindow(app::SettingsPage page) {
        struct Held {
            std::shared_ptr<app::SettingsWindowController> controller;
        };
        auto profiles = std::make_shared<app::ProfilesModel>();
        auto rules = std::make_shared<app::RulesModel>();
        auto general = std::make_shared<app::GeneralModel>();
        const core::Uuid usual = core::Uuid::random();
        const core::Uuid work = core::Uuid::random();
        profiles->setChoices({{usual, "ふだん", true}, {work, "仕事", false}});
        rules->setProfiles({{usual, "ふだん", true}, {work, "仕事", false}});
        rules->setRows({{core::Uuid::random(), "com.example.fernlight", "Fernlight",
                         core::AppRule::Condition::running, work, "仕事", true}});
        general->setTrusted(true);
        // `now` always returns a default-constructed Instant, so anything drawn from it is the
        // same in the open window and in the fresh one.
        auto controller = app::SettingsWindowController::create(
            std::make_shared<app::SectionsModel>(
                core::Profile(core::Uuid::random(), "ふだん",
                              {{core::AppKey("com.example.fernlight"), core::Section::hidden}},
                              {core::AppKey("com.example.fernlight")}, core::Section::hidden),
                "app.trayvane.pellacor"),
            profiles, rules, general,
            app::SettingsWindowController::Services{
                .executor = &executor,
                .now = [] { return concurrency::Instant{}; },
                .windows = windowServices(),
                .pages = {icons, {}},
            });
        // `show(page)` opens the window on the page chosen when the case was made.
        return {controller, [controller] { return controller->window(); },
                [controller, page] { controller->show(page); }, [controller] { controller->close(); }};
    }

    // The permission guide, with a default screen mapping.
    OpenWindow permissionGuide() {
        auto guide = std::make_shared<app::PermissionGuideWindowController>(
            platform->screens(), platform->input(), app::PermissionGuideWindowController::ScreenMapping{},
            platform->programWindows());
        return {guide, [guide] { return static_cast<QWidget*>(guide->window()); }, [guide] { guide->show(); },
                [guide] { guide->close(); }};
    }
};

// The two ids below, each paired with a section, for the search panel.
const std::vector<SearchCandidate> candidates{
    {BelowBarEntry{"com.example.fernlight", 0, 700, std::nullopt}, Section::hidden},
    {BelowBarEntry{"com.example.cobalt", 0, 701, std::nullopt}, Section::alwaysHidden},
};
// The same two entries without sections, for the below-bar panel.
const std::vector<BelowBarEntry> cells{{"com.example.fernlight", 0, 700, std::nullopt},
                                       {"com.example.cobalt", 0, 701, std::nullopt}};

// Each window, open while the appearance changes, draws as one made in the
// new appearance; hidden and shown again after the next change, it draws in
// that one. The empty search and below-bar panels carry the colours kept in
// palettes (the empty text, the search field, the scroll bar's style).
TEST_F(AppearanceFollowingTest, AnOpenWindowFollowsTheAppearanceAndTheNextOneOpenedUsesIt) {
    // A named maker; the name goes into SCOPED_TRACE so that a failure says which window it
    // belongs to.
    struct Case {
        const char* name;
        std::function<OpenWindow(AppearanceFollowingTest&)> make;
    };
    const std::vector<Case> cases{
        {"search panel", [](auto& t) { return t.searchPanel(candidates); }},
        {"search panel without candidates", [](auto& t) { return t.searchPanel({}); }},
        {"below-bar panel", [](auto& t) { return t.belowBarPanel(cells); }},
        {"below-bar panel without items", [](auto& t) { return t.belowBarPanel({}); }},
        {"permission guide", [](auto& t) { return t.permissionGuide(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts light, because the case before it ends in light only after reshowing.
        setDark(false);
        OpenWindow open = c.make(*this);
        open.show();
        QWidget* window = open.window();
        ASSERT_NE(window, nullptr);
        // The reference for light, and later also for the window reshown after the switch back.
        const QImage light = shot(*window);

        setDark(true);
        EXPECT_EQ(app::currentAppearance(), app::Appearance::dark);
        const QImage followed = shot(*window);
        // Made after the switch, so `fresh` is the window as it looks when opened in dark.
        OpenWindow fresh = c.make(*this);
        fresh.show();
        const QImage dark = shot(*fresh.window());
        // Closed once its picture is taken, before the open window is compared and reused.
        fresh.close();
        // `followed` must differ from light, so a window that ignores the switch cannot pass
        // simply by matching a dark picture that also failed to change.
        EXPECT_NE(difference(followed, light), "") << "the open window kept the light appearance";
        EXPECT_EQ(difference(followed, dark), "")
            << "the open window does not draw as one opened in the dark appearance";

        // The window is switched back while hidden, then shown and compared with its first light
        // picture.
        open.close();
        setDark(false);
        open.show();
        EXPECT_EQ(difference(shot(*open.window()), light), "") << "shown again, it kept the dark appearance";
        open.close();
    }
}

// One widget's colours as it holds them: every role of every group of its
// palette, and its style sheet.
struct HeldColours {
    // Class name and quoted object name; used only in failure messages.
    std::string widget;
    // All roles of the active group, then all of the inactive group, then all of the disabled
    // group. `colourDifference` decodes an index using this order.
    std::vector<QRgb> palette;
    QString styleSheet;
};

// The colours a window holds rather than works out as it paints, widget by
// widget in the order they were made: a colour put into a palette or a style
// sheet stays that of the appearance it was put there in unless something
// puts it there anew.
std::vector<HeldColours> heldColours(const QWidget& window) {
    std::vector<HeldColours> held;
    // Reads each widget's resolved palette, which includes what it inherits, and its own style
    // sheet.
    const auto describe = [&held](const QWidget& widget) {
        HeldColours colours{std::string(widget.metaObject()->className()) + " \"" +
                                widget.objectName().toStdString() + "\"",
                            {},
                            widget.styleSheet()};
        const QPalette palette = widget.palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                colours.palette.push_back(
                    palette.color(group, static_cast<QPalette::ColorRole>(role)).rgba());
            }
        }
        held.push_back(std::move(colours));
    };
    // The window comes first, then every descendant from findChildren, which searches recursively.
    // Two windows made the same way therefore give lists that can be matched index by index.
    describe(window);
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        describe(*child);
    }
    return held;
}

// Empty when the two windows hold the same colours; otherwise the first
// widget and colour that differ.
std::string colourDifference(const QWidget& a, const QWidget& b) {
    const auto left = heldColours(a);
    const auto right = heldColours(b);
    // Different widget counts are reported without any colour comparison, since the lists could
    // not be matched by index.
    if (left.size() != right.size()) {
        return std::to_string(left.size()) + " and " + std::to_string(right.size()) + " widgets";
    }
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (std::size_t c = 0; c < left[i].palette.size(); ++c) {
            if (left[i].palette[c] != right[i].palette[c]) {
                // Turns a flat index back into a group and a role. With c = NColorRoles + 2, the
                // group is index 1 ("inactive") and the role is 2.
                const auto role = static_cast<int>(c % QPalette::NColorRoles);
                const char* group = std::array{"active", "inactive", "disabled"}[c / QPalette::NColorRoles];
                return left[i].widget + ", " + group + " " + roles.valueToKey(role) + ": " +
                       QColor::fromRgba(left[i].palette[c]).name(QColor::HexArgb).toStdString() + " and " +
                       QColor::fromRgba(right[i].palette[c]).name(QColor::HexArgb).toStdString();
            }
        }
        // A widget's style sheet is compared only after all of its palette entries match, so the
        // message names the first difference in that order.
        if (left[i].styleSheet != right[i].styleSheet) {
            return left[i].widget + ", style sheet: " + left[i].styleSheet.toStdString() + " and " +
                   right[i].styleSheet.toStdString();
        }
    }
    // Empty means every widget holds the same colours and the same style sheet.
    return {};
}

// A sheet of the settings window over its models, on a window of its own.
template <typename Models> struct OpenSheet {
    // Declared first, so the models outlive `owner`, which every maker passes to the sheet it
    // creates.
    Models models;
    // A plain widget given a fixed size, so that a sheet opened over one copy and over another has
    // the same surroundings.
    QWidget owner;
    // A raw pointer that this struct itself never deletes.
    app::Sheet* sheet = nullptr;
};

// Builds the models and a shown owner window, then lets `make` create the sheet over them. `show`
// opens the sheet and `close` rejects it.
template <typename Models, typename Make> OpenWindow sheetOver(Make make) {
    auto held = std::make_shared<OpenSheet<Models>>();
    // The owner is sized and shown before the sheet is made, so the sheet is always created over a
    // visible window of the same size.
    held->owner.resize(640, 560);
    held->owner.show();
    held->sheet = make(held->models, held->owner);
    return {held, [held] { return static_cast<QWidget*>(held->sheet); }, [held] { held->sheet->open(); },
            [held] { held->sheet->reject(); }};
}

// Rules models with two profiles, and with `runningApps` replaced so that the add-rule sheet
// always offers the same two applications.
struct RuleSheetModels {
    app::RulesModel rules;
    RuleSheetModels() {
        rules.setProfiles({{core::Uuid::random(), "ふだん", true}, {core::Uuid::random(), "仕事", false}});
        rewire(rules, [&](auto& actions) {
            actions.runningApps = [] {
                return std::vector<app::RuleAppChoice>{{"com.example.fernlight", "Fernlight"},
                                                       {"com.example.cobalt", "Cobalt"}};
            };
        });
    }
};

// Profiles models with the two profile choices the profile sheets work on.
struct ProfileSheetModels {
    app::ProfilesModel profiles;
    ProfileSheetModels() {
        profiles.setChoices({{core::Uuid::random(), "ふだん", true}, {core::Uuid::random(), "仕事", false}});
    }
};

// Every window and sheet of the program, made in the appearance of the
// moment. `stillPicture`: it draws the same each time (no caret blinks, no
// icon arrives later), so its pixels are compared too.
struct WindowCase {
    std::string name;
    std::function<OpenWindow(AppearanceFollowingTest&)> make;
    // When false, only the held colours are compared; the pixels are not.
    bool stillPicture;
};

// Builds the list of every window and sheet, and adds one case per settings page at the end.
std::vector<WindowCase> everyWindowAndSheet() {
    using Condition = core::AppRule::Condition;
    std::vector<WindowCase> cases{
        {"add-rule sheet",
         [](auto& t) {
             return sheetOver<RuleSheetModels>([&t](RuleSheetModels& models, QWidget& owner) {
                 return new app::RuleAddSheet(models.rules, t.icons, &owner);
             });
         },
         true},
        {"add-rule sheet with its problem and the other condition",
         [](auto& t) {
             return sheetOver<RuleSheetModels>([&t](RuleSheetModels& models, QWidget& owner) {
                 auto* sheet = new app::RuleAddSheet(models.rules, t.icons, &owner);
                 // Chooses the other condition and commits, which leaves the sheet in the state
                 // the case name calls showing its problem.
                 sheet->chooseCondition(Condition::frontmost);
                 sheet->commit();
                 return sheet;
             });
         },
         true},
        {"profile name sheet with its problem",
         [](auto&) {
             return sheetOver<ProfileSheetModels>([](ProfileSheetModels& models, QWidget& owner) {
                 // Adds a profile under a name already held by one of the two existing choices;
                 // `commit` then leaves the sheet showing its problem.
                 auto* sheet = new app::ProfileNameSheet(
                     models.profiles, {core::Uuid::random(), app::ProfileBarEditor::Add{}, "仕事"}, &owner);
                 sheet->commit();
                 return sheet;
             });
         },
         false},
        {"profile delete sheet",
         [](auto&) {
             return sheetOver<ProfileSheetModels>([](ProfileSheetModels& models, QWidget& owner) {
                 // Deletes the last of the two choices that ProfileSheetModels set.
                 return new app::ProfileDeleteSheet(models.profiles.choices().back(), models.profiles,
                                                    &owner);
             });
         },
         true},
        {"help window", [](auto& t) { return t.helpWindow(); }, false},
        {"About window", [](auto& t) { return t.aboutWindow(); }, true},
        {"feedback notice", [](auto& t) { return t.feedbackNotice(); }, true},
        {"update notice", [](auto& t) { return t.updateNotice(); }, true},
        {"permission guide", [](auto& t) { return t.permissionGuide(); }, true},
        {"search panel", [](auto& t) { return t.searchPanel(candidates); }, false},
        {"below-bar panel", [](auto& t) { return t.belowBarPanel(cells); }, false},
    };
    // One case for each settings page. None is compared by pixels.
    for (const auto page : app::allSettingsPages) {
        cases.push_back({"settings window, " + std::string(app::rawValue(page)),
                         [page](auto& t) { return t.settingsWindow(page); }, false});
    }
    return cases;
}

// Every window and sheet, open while the appearance changes (either way),
// holds the colours and, where it draws the same each time, draws as the
// same one opened in the new appearance.
TEST_F(AppearanceFollowingTest, EveryWindowAndSheetSwitchedWhileOpenIsAsOneOpenedInTheNewAppearance) {
    for (const auto& c : everyWindowAndSheet()) {
        // Each case runs in both directions, so a window has to follow a switch to light just as
        // it follows one to dark.
        for (const bool fromDark : {false, true}) {
            SCOPED_TRACE(c.name + (fromDark ? ": dark to light" : ": light to dark"));
            setDark(fromDark);
            OpenWindow open = c.make(*this);
            open.show();
            ASSERT_NE(open.window(), nullptr);
            // The picture itself is discarded; taking it drains events and pending icons so that
            // the switch happens on a fully drawn window.
            shot(*open.window());
            setDark(!fromDark);
            const QImage followed = shot(*open.window());
            OpenWindow fresh = c.make(*this);
            fresh.show();
            const QImage made = shot(*fresh.window());
            // Colours are compared for every case, because they do not depend on what is still
            // arriving or blinking.
            EXPECT_EQ(colourDifference(*open.window(), *fresh.window()), "");
            if (c.stillPicture) {
                EXPECT_EQ(difference(followed, made), "");
            }
            // The fresh window is closed before the open one, and both are closed before the next
            // direction starts.
            fresh.close();
            open.close();
        }
    }
}

// The rules page over two rules, made in the appearance of the moment at a
// fixed size; with `third`, a third rule is in the list.
struct RulesPageOnScreen {
    // Declared first and destroyed last, after the page that refers to it.
    app::RulesModel model;
    // Built last in the constructor, once the model holds its profiles and rows.
    std::unique_ptr<app::RulesSettingsView> page;

    explicit RulesPageOnScreen(const std::shared_ptr<app::IconStore>& icons) {
        using Condition = core::AppRule::Condition;
        const core::Uuid usual = core::Uuid::random();
        const core::Uuid work = core::Uuid::random();
        // The same two profiles as the rows below, with the second one flagged.
        model.setProfiles({{usual, "ふだん", false}, {work, "仕事", true}});
        rows = {
            {core::Uuid::random(), "com.example.fernlight", "Fernlight", Condition::running, work, "仕事",
             true},
            {core::Uuid::random(), "com.example.cobalt", "Cobalt", Condition::frontmost, usual, "ふだん",
             false},
        };
        model.setRows(rows);
        page = std::make_unique<app::RulesSettingsView>(model, icons);
        page->resize(640, 700);
        page->show();
    }

    // Adds a third row on the first row's profile and hands the model the whole list again.
    void addThird() {
        rows.push_back({core::Uuid::random(), "com.example.quill", "Quill", core::AppRule::Condition::running,
                        rows.front().profileID, "仕事", false});
        model.setRows(rows);
    }

    // Kept so that `addThird` can extend the list that was given to the model.
    std::vector<app::RuleRow> rows;
};

// The rules page, open while the appearance changes, draws as one made in the
// new appearance: its note about the rule in force, the list and its rows,
// and a row added while dark, also after the switch back to light.
TEST_F(AppearanceFollowingTest, TheRulesPageAndTheRulesAddedMeanwhileFollowTheAppearance) {
    // Each reference page is built after its switch, pictured, and then destroyed when the lambda
    // returns, so only one page is on screen at a time.
    auto made = [this](bool dark, bool third) {
        setDark(dark);
        RulesPageOnScreen fresh(icons);
        if (third) {
            fresh.addThird();
        }
        return shot(*fresh.page);
    };
    // Four references: light and dark, each with two rows and with three.
    const QImage lightTwo = made(false, false);
    const QImage darkTwo = made(true, false);
    const QImage darkThree = made(true, true);
    const QImage lightThree = made(false, true);

    setDark(false);
    RulesPageOnScreen open(icons);
    EXPECT_EQ(difference(shot(*open.page), lightTwo), "");
    setDark(true);
    EXPECT_EQ(difference(shot(*open.page), darkTwo), "") << "the open page kept the light appearance";
    // The row added while dark must draw in dark, and after the next switch it must draw in light.
    open.addThird();
    EXPECT_EQ(difference(shot(*open.page), darkThree), "") << "a rule added while dark";
    setDark(false);
    EXPECT_EQ(difference(shot(*open.page), lightThree), "") << "back in light";
}

// The sections page with its two notes of other parts of the program (the
// layout folder, the saving) and, at its foot, the choices for new icons,
// open while the appearance changes, draws as one made in the new
// appearance, and back in light as one made in light.
TEST_F(AppearanceFollowingTest, TheSectionsPagesNotesAndChoicesFollowTheAppearance) {
    // The sections page with both notes set. Members are destroyed in reverse order, so the view
    // goes before the models it was given.
    struct Page {
        app::SectionsModel model{core::Profile(core::Uuid::random(), "ふだん", {}, {}, core::Section::hidden),
                                 "app.trayvane.pellacor"};
        app::ProfilesModel profiles;
        std::unique_ptr<app::SectionsSettingsView> view;
        Page() {
            model.setLayoutFolderNote("メニューバーの並びを書くフォルダを選んでください。");
            model.setSaveWarning("変更を保存できません。");
            // The view is given no third argument and an empty name lookup.
            view = std::make_unique<app::SectionsSettingsView>(model, profiles, nullptr,
                                                               app::SectionRowView::NameLookup{});
            // A fixed size, so that pictures of the open page and of a fresh page have the same
            // dimensions and can be compared by pixel.
            view->resize(600, 1300);
            view->show();
        }
    };
    auto made = [this](bool dark) {
        setDark(dark);
        Page fresh;
        return shot(*fresh.view);
    };
    const QImage light = made(false);
    const QImage dark = made(true);
    setDark(false);
    Page open;
    EXPECT_EQ(difference(shot(*open.view), light), "");
    setDark(true);
    EXPECT_EQ(difference(shot(*open.view), dark), "") << "the open page kept the light appearance";
    setDark(false);
    EXPECT_EQ(difference(shot(*open.view), light), "") << "back in light";
}

// The settings window's content on each page, over a few applications, two
// profiles, a rule in force and a paused engine, open while the appearance
// changes, draws as one made in the new appearance; back in light, as one
// made in light.
TEST_F(AppearanceFollowingTest, EachSettingsPageFollowsTheAppearance) {
    // The settings root over populated models; the page is chosen through the navigation before
    // the root is made.
    struct Window {
        app::SectionsModel sections{
            core::Profile(core::Uuid::random(), "ふだん",
                          {{core::AppKey("com.example.fernlight"), core::Section::hidden},
                           {core::AppKey("com.example.cobalt"), core::Section::shown}},
                          {core::AppKey("com.example.fernlight"), core::AppKey("com.example.cobalt")},
                          core::Section::hidden),
            "app.trayvane.pellacor"};
        app::ProfilesModel profiles;
        app::RulesModel rules;
        app::GeneralModel general;
        app::SettingsNavigation navigation;
        std::unique_ptr<app::SettingsRootView> root;

        Window(app::SettingsPage page, const std::shared_ptr<app::IconStore>& icons) {
            using Condition = core::AppRule::Condition;
            const core::Uuid usual = core::Uuid::random();
            const core::Uuid work = core::Uuid::random();
            // Two items with their frames, so the sections page has content to draw.
            sections.update({core::ItemSnapshot("com.example.fernlight", 700, "f", std::nullopt, std::nullopt,
                                                0, core::Rect(100, 0, 24, 24)),
                             core::ItemSnapshot("com.example.cobalt", 701, "c", std::nullopt, std::nullopt, 0,
                                                core::Rect(130, 0, 24, 24))},
                            {"com.example.fernlight", "com.example.cobalt"}, std::nullopt);
            profiles.setChoices({{usual, "ふだん", true}, {work, "仕事", false}});
            rules.setProfiles({{usual, "ふだん", true}, {work, "仕事", false}});
            rules.setRows({{core::Uuid::random(), "com.example.fernlight", "Fernlight", Condition::running,
                            work, "仕事", true}});
            general.setTrusted(true);
            // The engine state is set to paused so that the general page shows that state.
            general.setState(core::MenuBarState::paused);
            // The page is set before the root view is created, so the root opens on it.
            navigation.setPage(page);
            root = std::make_unique<app::SettingsRootView>(sections, profiles, rules, general, navigation,
                                                           app::SettingsRootView::PageServices{icons, {}});
            root->resize(560, 1000);
            root->show();
        }
    };
    for (const auto page : app::allSettingsPages) {
        SCOPED_TRACE(std::string(app::rawValue(page)));
        // Reference windows for this page, each built after its switch and destroyed when the
        // lambda returns.
        auto made = [&](bool dark) {
            setDark(dark);
            Window fresh(page, icons);
            return shot(*fresh.root);
        };
        const QImage light = made(false);
        const QImage dark = made(true);
        setDark(false);
        Window open(page, icons);
        EXPECT_EQ(difference(shot(*open.root), light), "");
        setDark(true);
        EXPECT_EQ(difference(shot(*open.root), dark), "") << "the open page kept the light appearance";
        setDark(false);
        EXPECT_EQ(difference(shot(*open.root), light), "") << "back in light";
    }
}

// The control item's menu, open while the appearance changes.
TEST_F(AppearanceFollowingTest, TheControlItemsOpenMenuFollowsTheAppearance) {
    // Filled in by `run`. On the second press it is overwritten with the menu as made in dark.
    QImage light;
    QImage followed;
    // True only for the first press, which switches the appearance while the menu is open.
    bool switchWhileOpen = true;
    // The menu presenter handed to ControlItem. It pops up the menu, takes the pictures and hides
    // the menu again; the rectangle is ignored.
    auto run = [&](QMenu& menu, const core::Rect&) {
        menu.popup(QPoint(900, 40));
        light = shot(menu);
        if (switchWhileOpen) {
            setDark(true);
            followed = shot(menu);
        }
        menu.hide();
    };
    app::ControlItem item(platform->statusBar(), platform->input(), run, platform->programWindows());
    // Connected with a no-op pause action, so the menu has its entries.
    item.connect({.onPause = [] {}});
    // A right mouse-up makes the item present its menu through `run`.
    item.buttonPressed({{platform::StatusItem::ClickEvent::Kind::rightMouseUp, 0}});
    // Fails if the press never reached `run`.
    ASSERT_FALSE(light.isNull());
    switchWhileOpen = false;
    // Keeps the picture taken in light before the second press replaces `light`.
    const QImage lightBefore = light;
    // This press happens while already dark, so the menu made now is the dark reference.
    item.buttonPressed({{platform::StatusItem::ClickEvent::Kind::rightMouseUp, 0}});
    // The menu followed the switch if its picture changed from light and matches a menu opened in
    // dark.
    EXPECT_NE(difference(followed, lightBefore), "") << "the open menu kept the light appearance";
    EXPECT_EQ(difference(followed, light), "")
        << "the open menu does not draw as one opened in the dark appearance";
}

// How far the text inside `area` stands out from its background: the largest
// difference in lightness from the colour most of the area has.
int contrast(const QImage& image, const QRect& area) {
    // A histogram of the pixels in `area`. The area is expected to be non-empty and to lie inside
    // the image.
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    // The most frequent colour counts as the background. When two colours tie, the one with the
    // lower QRgb value wins, because it comes first in map order.
    const auto background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    const int ground = QColor(background).lightness();
    int most = 0;
    // For example, an area that is mostly white (lightness 255) with black text (0) gives 255; the
    // same area with grey text of lightness 160 gives 95.
    for (const auto& [pixel, count] : counts) {
        most = std::max(most, std::abs(QColor(pixel).lightness() - ground));
    }
    return most;
}

// A disabled menu entry and a disabled control read as disabled in either
// appearance: their text stands out from their background far less than
// that of enabled ones.
TEST_F(AppearanceFollowingTest, DisabledEntriesAndControlsReadAsDisabledInBothAppearances) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setDark(dark);
        // A real popup menu with one enabled entry and one disabled entry, measured in the current
        // appearance.
        QMenu menu;
        QAction* on = menu.addAction(QStringLiteral("1つ上へ（メニューバーでは左へ）"));
        QAction* off = menu.addAction(QStringLiteral("1つ下へ（メニューバーでは右へ）"));
        off->setEnabled(false);
        menu.popup(QPoint(200, 200));
        // Converted to RGB32 so that pixel values carry no alpha and equal colours count together
        // in the histogram.
        const QImage entries = shot(menu).convertToFormat(QImage::Format_RGB32);
        // Action and widget rectangles are in logical units, while the image is in device pixels.
        const qreal ratio = entries.devicePixelRatio();
        // Scales a logical rectangle to device pixels. With a ratio of 2, (0, 20, 100, 22) becomes
        // (0, 40, 200, 44).
        auto inPixels = [ratio](const QRect& rect) {
            return QRect((QRectF(rect).topLeft() * ratio).toPoint(), (QSizeF(rect.size()) * ratio).toSize());
        };
        const int menuOn = contrast(entries, inPixels(menu.actionGeometry(on)));
        const int menuOff = contrast(entries, inPixels(menu.actionGeometry(off)));
        // An enabled entry must stand out by more than 100 lightness steps.
        EXPECT_GT(menuOn, 100) << "an enabled entry reads";
        // The disabled entry's contrast must be below 60% of the enabled entry's, checked in
        // integers. With menuOn = 200, menuOff must be under 120.
        EXPECT_LT(menuOff * 10, menuOn * 6) << "enabled " << menuOn << ", disabled " << menuOff;
        menu.hide();

        // Both shots are taken on each pass, but only the disabled pass is checked; the enabled
        // pass continues.
        for (const bool enabled : {true, false}) {
            QWidget controls;
            auto* button = new QPushButton(QStringLiteral("削除…"), &controls);
            auto* box = new QCheckBox(QStringLiteral("ホバーで表示"), &controls);
            box->move(0, 40);
            controls.resize(200, 80);
            button->setEnabled(enabled);
            box->setEnabled(enabled);
            controls.show();
            // The controls as they are drawn in this pass's state.
            const QImage drawn = shot(controls).convertToFormat(QImage::Format_RGB32);
            // The same controls after both are enabled, in the same place and appearance, which
            // gives the reference for the disabled shot.
            const QImage enabledDrawn = [&] {
                button->setEnabled(true);
                box->setEnabled(true);
                return shot(controls).convertToFormat(QImage::Format_RGB32);
            }();
            if (enabled) {
                continue;
            }
            // Shrinks the button's rectangle by 6 on each side, so that its edges fall outside the
            // measured area.
            const QRect buttonText = inPixels(button->geometry().adjusted(6, 6, -6, -6));
            // The check box is measured over its whole rectangle, including its indicator.
            const QRect boxText = inPixels(box->geometry());
            // The same 60% rule as for the menu entry, applied to the disabled button and then to
            // the disabled check box.
            EXPECT_LT(contrast(drawn, buttonText) * 10, contrast(enabledDrawn, buttonText) * 6) << "button";
            EXPECT_LT(contrast(drawn, boxText) * 10, contrast(enabledDrawn, boxText) * 6) << "check box";
        }
    }
}

} // namespace

} // namespace PELLACOR_TEST_FILE
