#include "MenuBarCore/Model/ProfileEdit.h"

#include "Support/ModelPrinters.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::core;

namespace {

const AppKey mail("com.example.mail");
const AppKey chat("com.example.chat");
const AppKey fresh("com.example.new");
const AppKey clock("com.apple.clock");

// Mail shown, chat hidden, in that order; newcomers go to hidden.
Profile stored() {
    return Profile(Uuid::random(), "仕事", {{mail, Section::shown}, {chat, Section::hidden}}, {mail, chat},
                   Section::hidden);
}

} // namespace

// The document's owner makes the engine's change on its own copy: what the
// copy holds already decides what changes, not what the engine's copy held.
TEST(ProfileEditTest, EachKindChangesOnlyWhatItSaysOnTheProfileItIsMadeOn) {
    struct Case {
        const char* name;
        ProfileEdit edit;
        bool changed;
        std::map<AppKey, Section> sections;
        std::vector<AppKey> order;
    };
    const Uuid id = Uuid::random();
    const Case cases[] = {
        {"newcomers",
         ProfileEdit::adopting(id, {{fresh, Section::alwaysHidden}}, EditOrigin::engine),
         true,
         {{mail, Section::shown}, {chat, Section::hidden}, {fresh, Section::alwaysHidden}},
         {mail, chat}},
        {"a newcomer the copy places already keeps its place",
         ProfileEdit::adopting(id, {{mail, Section::hidden}}, EditOrigin::engine),
         false,
         {{mail, Section::shown}, {chat, Section::hidden}},
         {mail, chat}},
        {"a move",
         ProfileEdit::assigning(id, {{chat, Section::shown}, {fresh, Section::alwaysHidden}},
                                EditOrigin::person),
         true,
         {{mail, Section::shown}, {chat, Section::shown}, {fresh, Section::alwaysHidden}},
         {mail, chat}},
        {"a move of an Apple application is refused",
         ProfileEdit::assigning(id, {{clock, Section::shown}}, EditOrigin::person),
         false,
         {{mail, Section::shown}, {chat, Section::hidden}},
         {mail, chat}},
        {"the bar's order",
         ProfileEdit::ordering(id, {chat, fresh, mail}, EditOrigin::engine),
         true,
         {{mail, Section::shown}, {chat, Section::hidden}},
         {chat, fresh, mail}},
        {"the order it has already",
         ProfileEdit::ordering(id, {mail, chat}, EditOrigin::engine),
         false,
         {{mail, Section::shown}, {chat, Section::hidden}},
         {mail, chat}},
        {"the bar's order without an application it has no place for, which keeps its own",
         ProfileEdit::ordering(id, {chat}, EditOrigin::engine),
         false,
         {{mail, Section::shown}, {chat, Section::hidden}},
         {mail, chat}},
        {"the bar's order with a newcomer, the others keeping their places",
         ProfileEdit::ordering(id, {fresh}, EditOrigin::engine),
         true,
         {{mail, Section::shown}, {chat, Section::hidden}},
         {mail, chat, fresh}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Profile profile = stored();
        const Profile before = profile;
        EXPECT_EQ(c.edit.applyTo(profile), c.changed);
        EXPECT_EQ(profile.sections, c.sections);
        EXPECT_EQ(profile.order, c.order);
        EXPECT_EQ(profile.id(), before.id());
        EXPECT_EQ(profile.newItemSection, before.newItemSection);
    }
}

} // namespace PELLACOR_TEST_FILE
