/*
 * Runs the token puzzle from loading to completion: it reads the board, clones tokens from
 * template sets, lets the pointer carry one kind at a time and finishes once the board reports its
 * kinds placed. TokenBoard keeps the deal and judges positions, while the surface moves the
 * pictures; the two meet through indices, token i of kind k belonging to target i of kind k. A
 * press records the held kind, moves drag it, and a release or a leave ends the hold, so the
 * selection fields carry state between the mouse handlers. Loading has to read the configuration
 * first, then hide, collect, deal and stack.
 */
#include "game/minigames_board/token_surface.h"

#include "game/minigames_board/board_tables.h"

#include "game/dialogs/dialogue_content.h"
#include "game/dialogs/game_window.h"
#include "game/dialogs/question_contents.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/script_utilities.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/platform.h"
#include "core/script/lua_table.h"

#include <cmath>
#include <memory>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kBoardTable = "board_table";
const char* const kBoardKey = "board_definition";
const char* const kTakeSound = "bp_tokens_take";
const char* const kPlaceSound = "bp_tokens_place";
const char* const kCompletedMessage = "particles/message_puzzlecompleted.lua";
constexpr int kCompletedMessageMs = 4500;
constexpr int kCompletedMessageDelayMs = 1000;
constexpr int kDelayedCallPriority = 4;
// Tokens are hit while unselectable, never while hidden.
constexpr uint8_t kTokenHitFlags = VisualItem::kHitWhenNotSelectable;

// One source serves every token surface, as it lives outside the class. Whatever it captures has
// to stay alive until SetSeedSource replaces it.
std::function<uint32_t()> g_seedSource;

// With neither a source nor a platform the seed is 0, so the generator starts from the same state
// for each deal.
uint32_t NextSeed()
{
    if (g_seedSource)
        return g_seedSource();
    return TPlatform::Instance() != nullptr ? TPlatform::Instance()->Rand() : 0;
}

// Null when there is no window, which Restart handles like a missing dialogue. The instance is
// tested first because the container is reached through the current window.
SurfaceContainer* QuestionContainer()
{
    return GameWindow::GetInstance() != nullptr ? &GetCurrentWindow().GetSurfaceContainer() : nullptr;
}

// An answer bound weakly: the question may outlive its puzzle.
class TokenAction : public SimpleSubscriber
{
public:
    TokenAction(std::weak_ptr<TokenSurface> tokens, void (TokenSurface::*action)())
        : m_tokens(std::move(tokens)), m_action(action)
    {
    }
    void Invoke() override
    {
        // The lock keeps the puzzle alive for the length of the call. If the puzzle is already
        // gone, the answer does nothing.
        if (std::shared_ptr<TokenSurface> tokens = m_tokens.lock())
            std::invoke(m_action, *tokens);
    }

private:
    std::weak_ptr<TokenSurface> m_tokens;
    void (TokenSurface::*m_action)();
};

} // namespace

TokenSurface::TokenSurface(const str& root) : SurfaceOfKind(root)
{
    SetTypeName("token_surface");
}

TokenSurface::~TokenSurface() = default;

void TokenSurface::SetSeedSource(std::function<uint32_t()> source)
{
    g_seedSource = std::move(source);
}

void TokenSurface::LoadConfig()
{
    MiniGameSurface::LoadConfig();
    LoadConfigurationTable();
    // HideShadows walks the board's rows and columns, so the board has to be filled by now.
    HideShadows();
    // Needs the number of preselected kinds, which it checks against the templates it finds.
    CollectTokenTemplates();
    m_topLevelMarker = GetItemManager()->GetSetContaining("_pr_toplevel", false);
    // LiftKind and RestoreDrawOrder order tokens against this item on each use without testing it,
    // so its absence has to stop the load here.
    if (m_topLevelMarker->GetItem(0) == nullptr)
        FatalError(Format("Surface %s: the draw-order marker %s has no item", GetName(),
                          m_topLevelMarker->GetName()));
    // Only the marker's place in the draw order is used; its picture is not shown.
    m_topLevelMarker->SetEnabled(false);
    // Tokens of an earlier deal go first, since clone names are built from the kind and a count
    // and would come up again in the new deal.
    DeleteTokens();
    DealTokens();
    StackTokensInTray();
    UnlockInput();
}

void TokenSurface::ReadConfiguration()
{
    TLuaTable* script = GetTypeScriptTable();
    std::unique_ptr<TLuaTable> table = script != nullptr ? script->GetTable(kBoardTable) : nullptr;
    if (!table)
        FatalError(Format("Surface %s: '%s' is missing or empty", GetName(), str(kBoardTable)));
    TokenBoard::Grid board;
    std::unique_ptr<TLuaTable> rows = RequireFilledTable(*table, kBoardKey, GetName());
    // Rows are gathered in a local grid and reach m_board only after RequireFullRows has compared
    // their lengths with the first row's; the rest of the code addresses cells by one common
    // column count.
    ForEachSubtable(*rows, [&board](TLuaTable& row, unsigned) { board.push_back(ReadCodeRow(row)); });
    RequireFullRows(board, kBoardKey, GetName());
    m_board.SetBoard(std::move(board));
    m_trayOrigin =
        TVec2(float(table->GetNumber("token_start_x", 80.0)), float(table->GetNumber("token_start_y", 80.0)));
    m_traySpacing = float(table->GetNumber("tray_spacing", kTraySpacing));
    // Limited to 0 to 1, the range LayOnTray and DragTokens work with: 1.5 becomes 1 and -0.2
    // becomes 0.
    m_traySpread = std::fmin(std::fmax(float(table->GetNumber("tray_spread", 0.0)), 0.0f), 1.0f);
    m_margins.left = float(table->GetNumber("left_margin", 320.0));
    m_margins.right = float(table->GetNumber("right_margin", 924.0));
    m_margins.top = float(table->GetNumber("top_margin", 44.0));
    m_margins.bottom = float(table->GetNumber("bottom_margin", 570.0));
    // A default Area serves twice: as the fallback for each single key and as the whole area when
    // the keys contradict each other.
    const TokenBoard::Area screen;
    m_dropArea.left = float(table->GetNumber("drop_left", screen.left));
    m_dropArea.top = float(table->GetNumber("drop_top", screen.top));
    m_dropArea.right = float(table->GetNumber("drop_right", screen.right));
    m_dropArea.bottom = float(table->GetNumber("drop_bottom", screen.bottom));
    // Only crossed edges count as empty, for example a left of 700 with a right of 100. Equal
    // edges pass and pin the centres to one line.
    if (m_dropArea.left > m_dropArea.right || m_dropArea.top > m_dropArea.bottom) {
        LogWarning(
            "SURFACE",
            Format("Surface %s: the drop area is empty; tokens may lie anywhere on the screen", GetName()));
        m_dropArea = screen;
    }
    m_preselectedKinds = ReadUnsigned(*table, "tokens_preselected", 0);
}

// Takes indices from 0 while the set names count from 1: row 0, column 2 of "tokens1" is
// "tokens1_pr_blr1s3". The result can be null, so DealTokens tests it.
VisualItemSet* TokenSurface::GetCellSet(uint32_t row, uint32_t column) const
{
    return GetItemManager()->GetSet(Format("%s_pr_blr%is%i", GetName(), int(row + 1), int(column + 1)), true);
}

void TokenSurface::HideShadows()
{
    VisualItemSetList shadows;
    GetItemManager()->FindSetsContaining(shadows, "_ef_sh");
    SetSetListEnabled(shadows, false);
    // Visits positions without a cell as well, so a code of 0 still needs its marker set. The
    // false makes a missing marker fatal, unlike the lookup in GetCellSet.
    for (uint32_t r = 0; r < m_board.GetRowCount(); ++r)
        for (uint32_t c = 0; c < m_board.GetColumnCount(); ++c)
            GetItemManager()
                ->GetSet(Format("%s_pr_blr%is%i", GetName(), int(r + 1), int(c + 1)), false)
                ->SetEnabled(false);
}

void TokenSurface::CollectTokenTemplates()
{
    m_tokenTemplates.clear();
    GetItemManager()->FindSetsContaining(m_tokenTemplates, "_pr_token");
    SetSetListEnabled(m_tokenTemplates, false);
    if (m_tokenTemplates.empty())
        FatalError(Format("Surface %s has no token kind: no set contains '_pr_token'", GetName()));
    // DealTokens steps through the templates once per kind without testing for the end, so the
    // number of kinds must not exceed theirs.
    if (m_preselectedKinds > m_tokenTemplates.size())
        FatalError(Format("Surface %s: 'tokens_preselected' is %u but there are only %u token templates",
                          GetName(), m_preselectedKinds, unsigned(m_tokenTemplates.size())));
}

void TokenSurface::DeleteTokens()
{
    for (std::vector<VisualItemSet*>& kind : m_tokens) {
        for (VisualItemSet* token : kind)
            GetItemManager()->DeleteSet(token);
        kind.clear();
    }
    // The selection indexes into the lists just emptied, so it must not outlast them.
    m_selectedKind = m_selectedToken = -1;
}

void TokenSurface::DealTokens()
{
    // A setting of 0 is resolved here rather than while reading, because the templates are counted
    // later than the table is read.
    const uint32_t kinds = m_preselectedKinds != 0 ? m_preselectedKinds : uint32_t(m_tokenTemplates.size());
    MersenneTwister random;
    random.Seed(NextSeed());
    // The board asks for each cell's centre through this callback and keeps the answers as its
    // targets. Disabled markers still give their positions.
    m_board.Deal(kinds, random, [this](uint32_t row, uint32_t column) {
        VisualItemSet* cell = GetCellSet(row, column);
        return cell != nullptr ? cell->GetCenter() : TVec2(0.0f, 0.0f);
    });
    m_tokens.assign(kinds, {});
    auto templateSet = m_tokenTemplates.begin();
    // Makes one clone per target, which keeps m_tokens[k] as long as GetTargets(k). The numbers
    // run downwards: three targets give clones 3, 2 and 1 at indices 0, 1 and 2. A kind that was
    // dealt no cell gets an empty list.
    for (uint32_t k = 0; k < kinds; ++k, ++templateSet)
        for (uint32_t n = uint32_t(m_board.GetTargets(k).size()); n >= 1; --n)
            m_tokens[k].push_back(GetItemManager()->CloneSet((*templateSet)->GetName(),
                                                             Format("_newtoken%i%i", int(k), int(n)), true));
}

// The position is the kind's slot and the offset is the token's place within the kind. With an
// origin of (80, 80) and a spacing of 40, kind 1 has its slot at (80, 120). Both are set, so
// nothing is left over from a drag.
void TokenSurface::LayOnTray(uint32_t kind, size_t token)
{
    VisualItemSet* set = m_tokens[kind][token];
    set->SetPosition(TVec2(m_trayOrigin.x, m_trayOrigin.y + m_traySpacing * float(kind)));
    set->SetOffset(m_board.TrayOffset(kind, token, m_traySpread));
}

// For freshly cloned tokens, whose templates are disabled: lays them out and also switches them
// on. MoveTokensToTray does the same layout without touching that state.
void TokenSurface::StackTokensInTray()
{
    for (size_t k = 0; k < m_tokens.size(); ++k)
        for (size_t i = 0; i < m_tokens[k].size(); ++i) {
            LayOnTray(uint32_t(k), i);
            m_tokens[k][i]->SetEnabled(true);
        }
}

void TokenSurface::MoveTokensToTray()
{
    for (size_t k = 0; k < m_tokens.size(); ++k)
        for (size_t i = 0; i < m_tokens[k].size(); ++i)
            LayOnTray(uint32_t(k), i);
}

void TokenSurface::RestoreDrawOrder()
{
    // Lifts the kinds from last to first, so kind 0 is lifted last and ends on top. The test comes
    // before the decrement, which lets the unsigned counter end after 0 instead of wrapping.
    for (size_t k = m_tokens.size(); k-- > 0;)
        for (VisualItemSet* token : m_tokens[k])
            GetItemManager()->ReorderItem(token->GetItem(0), m_topLevelMarker->GetItem(0), false);
}

void TokenSurface::LiftKind(uint32_t kind)
{
    for (VisualItemSet* token : m_tokens[kind])
        GetItemManager()->ReorderItem(token->GetItem(0), m_topLevelMarker->GetItem(0), false);
}

// Picks the token drawn topmost under the pointer and takes hold of its whole kind. A press that
// was already handled, or that comes on a solved or locked board, leaves the selection as it is.
void TokenSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (handled || m_board.IsSolved() || IsInputLocked())
        return;
    GameplaySurface::OnMouseDown(point, handled);
    m_selectedKind = m_selectedToken = -1;
    uint32_t topIndex = 0;
    for (size_t k = 0; k < m_tokens.size(); ++k)
        for (size_t i = 0; i < m_tokens[k].size(); ++i) {
            VisualItem* item = m_tokens[k][i]->GetCurrentItem();
            if (item == nullptr || !item->HitTest(point, kTokenHitFlags))
                continue;
            const uint32_t index = GetItemManager()->GetDrawIndex(m_tokens[k][i]->GetItem(0));
            // The first hit is taken whatever its index; later hits must be drawn above it.
            // Stacked tokens share one spot, so the draw index decides between them.
            if (m_selectedKind < 0 || index > topIndex) {
                m_selectedKind = int32_t(k);
                m_selectedToken = int32_t(i);
                topIndex = index;
            }
        }
    if (m_selectedKind < 0)
        return;
    PlayActionSound(kTakeSound, 1.0f);
    // Recorded before anything moves, because ReturnHeldKind puts the tokens back on exactly these
    // centres.
    m_takenFrom.clear();
    for (VisualItemSet* token : m_tokens[size_t(m_selectedKind)])
        m_takenFrom.push_back(token->GetCenter());
    const TVec2 centre = m_tokens[size_t(m_selectedKind)][size_t(m_selectedToken)]->GetCenter();
    // Keeps the token from jumping under the pointer: pressed at (90, 75) with its centre at (80,
    // 80), it keeps an offset of (-10, 5) while it is dragged.
    m_grabOffset = TVec2(centre.x - float(point.x), centre.y - float(point.y));
    LiftKind(uint32_t(m_selectedKind));
}

void TokenSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    VisualItemSurface::OnMouseMove(point, handled);
    if (point.y < kHudBandTop)
        DragTokens(point.x, point.y);
}

// Places the held kind around the grabbed token, with the distances between its cells scaled by t.
// The grabbed token's own offset comes out as 0, so it stays with the pointer; a token whose cell
// lies 60 to the right stands 30 to the right at a t of 0.5.
void TokenSurface::DragTokens(int x, int y)
{
    if (m_selectedKind < 0)
        return;
    const float t = TokenBoard::FanOutFactor(float(x), float(y), m_trayOrigin, m_margins, m_traySpread);
    const std::vector<TVec2>& targets = m_board.GetTargets(uint32_t(m_selectedKind));
    const TVec2& grabbed = targets[size_t(m_selectedToken)];
    std::vector<VisualItemSet*>& tokens = m_tokens[size_t(m_selectedKind)];
    for (size_t i = 0; i < tokens.size(); ++i) {
        tokens[i]->SetPosition(TVec2(float(x) + m_grabOffset.x, float(y) + m_grabOffset.y));
        tokens[i]->SetOffset(TVec2((targets[i].x - grabbed.x) * t, (targets[i].y - grabbed.y) * t));
    }
    // Limits each token by itself, so a kind pushed against an edge loses its shape there. The
    // offset is cleared first, as it would otherwise be added to the corrected centre. The next
    // move sets both values again.
    for (VisualItemSet* token : tokens) {
        TVec2 centre = token->GetCenter();
        if (TokenBoard::Clamp(centre, m_dropArea)) {
            token->SetOffset(TVec2(0.0f, 0.0f));
            token->SetPosition(centre);
        }
    }
}

void TokenSurface::OnMouseUp(const TPoint&, bool&)
{
    // Has to run before the selection is cleared, since it works on the selected kind. After
    // OnMouseLeave nothing is selected, and a late release does nothing.
    DropTokens();
    m_selectedKind = m_selectedToken = -1;
}

void TokenSurface::OnMouseLeave()
{
    ReturnHeldKind();
    m_selectedKind = m_selectedToken = -1;
}

void TokenSurface::ReturnHeldKind()
{
    if (m_selectedKind < 0)
        return;
    std::vector<VisualItemSet*>& tokens = m_tokens[size_t(m_selectedKind)];
    for (size_t i = 0; i < tokens.size() && i < m_takenFrom.size(); ++i) {
        tokens[i]->SetOffset(TVec2(0.0f, 0.0f));
        tokens[i]->SetPosition(m_takenFrom[i]);
    }
    // Judging again brings the board's record in line with the restored positions: a kind taken
    // off its cells counts as placed once more, one from the tray does not.
    m_board.Judge(uint32_t(m_selectedKind), m_takenFrom);
}

void TokenSurface::DropTokens()
{
    if (m_selectedKind < 0)
        return;
    PlayActionSound(kPlaceSound, 1.0f);
    std::vector<TVec2> centres;
    for (VisualItemSet* token : m_tokens[size_t(m_selectedKind)])
        centres.push_back(token->GetCenter());
    // A kind that does not fit where it is let go would lie there, half off
    // the table, for no purpose: it goes back.
    if (!m_board.Judge(uint32_t(m_selectedKind), centres))
        ReturnHeldKind();
    // Tried after each drop; it returns at once while some kind is not placed.
    OnSolved(false);
}

void TokenSurface::SnapTokensToCells()
{
    for (size_t k = 0; k < m_tokens.size(); ++k)
        for (size_t i = 0; i < m_tokens[k].size(); ++i) {
            m_tokens[k][i]->SetOffset(TVec2(0.0f, 0.0f));
            m_tokens[k][i]->SetPosition(m_board.GetTargets(uint32_t(k))[i]);
        }
}

// Reached from a drop, where the kinds must be placed, and from Skip, which waives that. Returns
// whether the puzzle was finished by this call.
bool TokenSurface::OnSolved(bool skipped)
{
    if (!skipped && !m_board.AllPlaced())
        return false;
    // However it ends, the board is finished: a skip now would complete it
    // again.
    m_board.SetSolved(true);
    // A drop may be accepted a little off its cells, so the tokens are moved exactly onto them
    // here.
    SnapTokensToCells();
    LockInput();
    ShowCompletedMessage();
    SceneLogicInterface& logic = GetSceneLogicInterface();
    logic.QueueDelayedLuaCall(Format("LeaveBackFrom('%s');", GetName()), int(kLeaveDelayMs), str(),
                              kDelayedCallPriority, str());
    logic.SetItemState(GetName() + "_toggle", kCompleteState);
    Complete(skipped);
    return true;
}

void TokenSurface::ShowCompletedMessage()
{
    GetSceneLogicInterface().QueueDelayedLuaCall(
        Format("SpawnParticles(%f,%f,%i,'%s',%i,%i)", 512.0, 307.0, 1, str(kCompletedMessage),
               kCompletedMessageMs, kCompletedMessageMs),
        kCompletedMessageDelayMs, str(), kDelayedCallPriority, str());
}

void TokenSurface::Skip()
{
    // The base part runs even on a finished board; the return below only holds back a second
    // completion.
    MiniGameSurface::Skip();
    if (m_board.IsSolved())
        return;
    PlayActionSound(kPlaceSound, 1.0f);
    SnapTokensToCells();
    OnSolved(true);
}

// Only asks the question. The board stays as it is until one of the two answers runs, and without
// a dialogue surface it is not touched.
void TokenSurface::Restart()
{
    SurfaceContainer* container = QuestionContainer();
    std::shared_ptr<DialogueSurface> dialogue =
        container != nullptr ? GetDialogueSurface(*container) : nullptr;
    if (!dialogue) {
        LogWarning("SURFACE", Format("No dialogue surface to ask %s's reset question on", GetName()));
        return;
    }
    std::shared_ptr<YesNoContent> question = MakeDialogueContent<YesNoContent>();
    question->SetTitle(GetLocalizedText("tokens@dtl@reset"));
    question->SetContent(GetLocalizedText("tokens@dlc@reset"));
    // shared_from_this needs the surface to be owned by a shared_ptr. The weak copy lets the
    // question go on without keeping the puzzle alive.
    std::weak_ptr<TokenSurface> self = std::static_pointer_cast<TokenSurface>(shared_from_this());
    question->SetYesAction(std::make_shared<TokenAction>(self, &TokenSurface::ReturnTokensToTray));
    question->SetNoAction(std::make_shared<TokenAction>(self, &TokenSurface::RedealTokens));
    // Setting the content plays "dialog_in".
    dialogue->SetContent(question);
    container->ActivateSurface(dialogue);
}

// Moves the pictures and reopens the board but leaves the record of placed kinds alone, so a kind
// placed before the question still counts while it lies on the tray.
void TokenSurface::ReturnTokensToTray()
{
    RestoreDrawOrder();
    MoveTokensToTray();
    UnlockInput();
    m_board.SetSolved(false);
}

// Repeats the last steps of LoadConfig with a new seed. The templates and the draw-order marker
// found there are used again.
void TokenSurface::RedealTokens()
{
    DeleteTokens();
    DealTokens();
    StackTokensInTray();
    UnlockInput();
    m_board.SetSolved(false);
}

void TokenSurface::Activate()
{
    MiniGameSurface::Activate();
    // A finished board stays locked until a reset answer opens it again.
    if (!m_board.IsSolved())
        UnlockInput();
    if (GameStateStore* store = GetGameStateStore())
        store->SetTimerMode(kTimerNone);
}

} // namespace zandor_interactive
