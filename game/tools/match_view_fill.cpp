#include "game/tools/match_view_fill.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/characters/drag_ctrl.h"
#include "game/characters/enemy_move.h"
#include "game/characters/player_move.h"
#include "game/economy/camera_pos.h"
#include "game/economy/player_wood_ctrl.h"
#include "game/economy/tower_ctrl.h"
#include "game/economy/tree_ctrl.h"
#include "game/economy/wood_ctrl.h"
#include "game/economy/wood_pool.h"
#include "game/framework/game_manager.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/manager_base.h"
#include "game/framework/mult_ctrl.h"
#include "game/framework/ui_manager_base.h"
#include "game/ui/start_panel.h"

#include <array>
#include <cstring>
#include <typeinfo>

namespace {

// The screen pixel of a UI element's centre.
sw::Vec2 ScreenCentre(const sw::GameObject& object) {
  if (auto* rect = object.GetComponent<sw::RectTransform>()) {
    std::array<sw::Vec3, 4> corners;
    rect->GetWorldCorners(corners);
    const sw::Vec3 c = (corners[0] + corners[2]) * 0.5f;
    return sw::Vec2(c.x, c.y);
  }
  const sw::Vec3 p = object.transform().position();
  return sw::Vec2(p.x, p.y);
}

bool Shown(const sw::GameObject* object) {
  return object != nullptr && object->activeInHierarchy();
}

MatchView::Screen ScreenOf(const IState* state) {
  if (state == nullptr) {
    return MatchView::Screen::None;
  }
  const std::string& name = state->Name();
  if (name == "CreateLevelState") {
    return MatchView::Screen::Start;
  }
  if (name == "StartGameState") {
    return MatchView::Screen::Match;
  }
  if (name == "EndGameState") {
    return MatchView::Screen::Finale;
  }
  if (name == "SuccessState") {
    return MatchView::Screen::Success;
  }
  if (name == "FailState") {
    return MatchView::Screen::Fail;
  }
  return MatchView::Screen::Waiting;
}

PanelBase* ShownPanel(const sw::Scene& scene, const char* name) {
  const PanelRegistry* registry = scene.FindSystem<PanelRegistry>();
  if (registry == nullptr) {
    return nullptr;
  }
  auto it = registry->panels.find(name);
  if (it == registry->panels.end() || !it->second || !Shown(&it->second->gameObject())) {
    return nullptr;
  }
  return it->second.Get();
}

// The button the screen up now asks a tap on, if it is there to be tapped.
std::optional<sw::Vec2> ButtonOf(const sw::Scene& scene, MatchView::Screen screen) {
  if (screen == MatchView::Screen::Start) {
    auto* panel = dynamic_cast<StartPanel*>(ShownPanel(scene, "StartPanel"));
    if (panel != nullptr && panel->startBtn && Shown(&panel->startBtn->gameObject()) &&
        panel->startBtn->interactable) {
      return ScreenCentre(panel->startBtn->gameObject());
    }
    return std::nullopt;
  }
  const char* name = screen == MatchView::Screen::Success ? "SuccessPanel"
                     : screen == MatchView::Screen::Fail  ? "FailPanel"
                                                          : nullptr;
  PanelBase* panel = name != nullptr ? ShownPanel(scene, name) : nullptr;
  if (panel == nullptr) {
    return std::nullopt;
  }
  // The screen's big button: the first one on it.
  auto* button = panel->gameObject().GetComponentInChildren<sw::Button>();
  if (button != nullptr && button->interactable) {
    return ScreenCentre(button->gameObject());
  }
  return std::nullopt;
}

// The level in play: the newest child of the levels' parent not yet on its way out.
sw::GameObject* LevelInPlay(MatchBoard& board) {
  sw::GameObject* level = nullptr;
  board.levels.Each([&](LevelManager& manager) {
    if (level != nullptr || !manager.levelParent) {
      return;
    }
    sw::GameObject& parent = *manager.levelParent;
    for (int i = parent.childCount() - 1; i >= 0 && level == nullptr; --i) {
      if (!parent.GetChild(i)->IsDestroyed()) {
        level = parent.GetChild(i);
      }
    }
  });
  return level;
}

// The wood pool the scene has handed out, if any; never makes one.
const WoodPool* PoolOf(const sw::Scene& scene) {
  const SceneManagers* managers = scene.FindSystem<SceneManagers>();
  return managers != nullptr ? static_cast<const WoodPool*>(managers->Get(typeid(WoodPool)))
                             : nullptr;
}

// Whether `object` is `root` or lies below it.
bool Within(const sw::GameObject& object, const sw::GameObject* root) {
  for (const sw::GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (o == root) {
      return true;
    }
  }
  return false;
}

// The pieces `character` carries: its stack controller's count, the controller looked up once
// and kept while it lives under the character.
int Carried(MatchBoard& board, const sw::GameObject& character) {
  for (const MatchBoard::Carrier& known : board.carriers) {
    if (known.character.Get() == &character) {
      if (const PlayerWoodCtrl* stack = known.stack.Get();
          stack != nullptr && Within(stack->gameObject(), &character)) {
        return stack->WoodNum();
      }
      break;
    }
  }
  auto* stack = character.GetComponentInChildren<PlayerWoodCtrl>(true);
  if (stack != nullptr) {
    std::erase_if(board.carriers, [&](const MatchBoard::Carrier& c) {
      return !c.character || c.character.Get() == &character;
    });
    board.carriers.push_back({sw::Ref<sw::GameObject>(const_cast<sw::GameObject*>(&character)),
                              sw::Ref<PlayerWoodCtrl>(stack)});
  }
  return stack != nullptr ? stack->WoodNum() : 0;
}

// Lying free on the ground where a stack's pull takes it, in the colour of player `id` or grey.
bool Pickable(const WoodCtrl& wood, int32_t id) {
  const sw::GameObject& object = wood.gameObject();
  // The cheap tests first: most pieces idle in the pool, on no layer one picks from.
  return object.layer == wood.pickLayer() && (wood.id == 0 || wood.id == id) &&
         wood.collider() != nullptr && wood.collider()->enabled() && object.activeInHierarchy() &&
         object.GetComponentInParent<PlayerWoodCtrl>() == nullptr;
}

void FillFinale(MatchBoard& board, MatchView::Finale& finale) {
  finale.aiming = false;
  finale.arrowFlying = false;
  finale.hasCamera = false;
  finale.targets.clear();
  finale.sightOnTarget = nullptr;
  CameraPos* rig = nullptr;
  board.finales.Each([&](CameraPos& c) {
    if (rig == nullptr) {
      rig = &c;
    }
  });
  if (rig == nullptr) {
    return;
  }
  finale.aiming = rig->IsAiming();
  finale.arrowFlying = rig->IsArrowFlying();
  sw::Camera* camera = rig->gameObject().GetComponent<sw::Camera>();
  if (camera == nullptr) {
    return;
  }
  finale.hasCamera = true;
  finale.eye = camera->transform().position();
  finale.eyeRotation = camera->transform().rotation();
  finale.fieldOfView = camera->fieldOfView;
  finale.turnPerPixel = CameraPos::kDegreesPerPixel;
  finale.dragShare = CameraPos::EaseShare(std::max(sw::Time::deltaTime(), 1.0f / 240.0f));
  // The targets: the colliders of the finale's targets group that are shown.
  sw::GameObject* group = rig->targets.Get();
  if (group == nullptr || !group->activeInHierarchy()) {
    return;
  }
  if (board.targetGroup.Get() != group) {
    board.targetGroup = group;
    board.targetColliders.clear();
    group->VisitComponents(true, [&board](sw::Component& component) {
      if (sw::Collider* collider = sw::ComponentAs<sw::Collider>(component)) {
        board.targetColliders.emplace_back(collider);
      }
      return true;
    });
  }
  for (const sw::Ref<sw::Collider>& ref : board.targetColliders) {
    const sw::Collider* collider = ref.Get();
    if (collider != nullptr && collider->gameObject().activeInHierarchy() &&
        collider->gameObject().layer == rig->targetLayer()) {
      const sw::Vec3 at = collider->transform().position();
      finale.targets.push_back({MatchView::KeyOf(*collider), at, collider->isActiveAndEnabled(),
                                camera->WorldToScreenPoint(at).z > 0.0f});
    }
  }
  // Two pointers: small enough for the function to hold without an allocation each frame.
  finale.sightOnTarget = [camera, rig] {
    sw::RaycastHit hit;
    if (!sw::Physics::Raycast(camera->ViewportPointToRay(sw::Vec2(0.5f, 0.5f)),
                              CameraPos::kShotRange, rig->shotMask(), hit) ||
        hit.collider == nullptr) {
      return false;
    }
    return hit.collider->gameObject().layer == rig->targetLayer() &&
           Within(hit.collider->gameObject(), rig->targets.Get());
  };
}

// The entries of the lists a plan looks through: the player's own trees, the towers of the
// level in play, the loose wood the player may pick up.
MatchView::Tree TreeEntry(const TreeCtrl& tree) {
  return {MatchView::KeyOf(tree), tree.transform().position(),
          tree.isActiveAndEnabled() && tree.IsStanding()};
}

MatchView::Tower TowerEntry(const TowerCtrl& tower, int32_t me) {
  MatchView::Tower t{MatchView::KeyOf(tower), tower.transform().position(), tower.IsEnd(),
                     tower.LastPlayerId(),    tower.BlockCount(),           0};
  for (int i = 0, n = t.blocks; i < n; ++i) {
    t.playerBlocks += tower.BlockState(i) == me ? 1 : 0;
  }
  return t;
}

MatchView::Wood WoodEntry(const WoodCtrl& piece) {
  return {MatchView::KeyOf(piece), piece.transform().position()};
}

// The object a key names, while it lives and is a T.
template <class T>
T* Keyed(MatchView::Key key) {
  const sw::Object::Handle handle{static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32)};
  sw::Object* object = key != 0 ? sw::Object::Resolve(handle) : nullptr;
  if (object == nullptr) {
    return nullptr;
  }
  // Keys come from the lists, so the object is mostly exactly a T: no search of its bases.
  return typeid(*object) == typeid(T) ? static_cast<T*>(object) : dynamic_cast<T*>(object);
}

// The three lists in full, in the orders the scene keeps: the board's for trees and towers, the
// pool's for the wood.
void FillPlanLists(sw::Scene& scene, MatchBoard& board, const sw::GameObject* level,
                   MatchView& view) {
  view.trees.clear();
  view.wood.clear();
  view.towers.clear();
  if (level == nullptr) {
    return;
  }
  const int32_t me = view.player ? view.player->id : 0;
  if (view.player) {
    // The player's own trees: the screen shows them in its colour.
    board.trees.Each([&](TreeCtrl& tree) {
      if (tree.id == me && Within(tree.gameObject(), level)) {
        view.trees.push_back(TreeEntry(tree));
      }
    });
  }
  board.towers.Each([&](TowerCtrl& tower) {
    if (Within(tower.gameObject(), level)) {
      view.towers.push_back(TowerEntry(tower, me));
    }
  });
  // Every piece comes from the scene's pool, which keeps the list of those it made; no pool
  // handed out yet, no piece.
  if (const WoodPool* pool = PoolOf(scene)) {
    const std::vector<sw::Ref<WoodCtrl>>& pieces = pool->Pieces();
    view.wood.reserve(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (pool->InPool(i)) {
        continue;
      }
      if (const WoodCtrl* piece = pieces[i].Get(); piece != nullptr && Pickable(*piece, me)) {
        view.wood.push_back(WoodEntry(*piece));
      }
    }
  }
}

// Only what `focus` names, each entry as FillPlanLists makes it. Every tree and tower the board
// lists stays on it while it lives, and a piece waiting in the pool is switched off, never
// pickable: the same tests as the full lists', asked of one object each.
void FillFocus(sw::Scene& scene, const sw::GameObject* level, const MatchView::Focus& focus,
               MatchView& view) {
  view.trees.clear();
  view.wood.clear();
  view.towers.clear();
  if (level == nullptr) {
    return;
  }
  const int32_t me = view.player ? view.player->id : 0;
  if (view.player) {
    if (const TreeCtrl* tree = Keyed<TreeCtrl>(focus.tree);
        tree != nullptr && tree->id == me && Within(tree->gameObject(), level)) {
      view.trees.push_back(TreeEntry(*tree));
    }
  }
  if (const TowerCtrl* tower = Keyed<TowerCtrl>(focus.tower);
      tower != nullptr && Within(tower->gameObject(), level)) {
    view.towers.push_back(TowerEntry(*tower, me));
  }
  if (PoolOf(scene) != nullptr) {
    if (const WoodCtrl* piece = Keyed<WoodCtrl>(focus.wood);
        piece != nullptr && Pickable(*piece, me)) {
      view.wood.push_back(WoodEntry(*piece));
    }
  }
}

// Everything but the three lists.
sw::GameObject* FillScreen(sw::Scene& scene, MatchBoard& board, MatchView& view) {
  view.time = sw::Time::timeAsDouble();
  view.realTime = sw::Time::unscaledTime();
  view.frameTime = sw::Time::deltaTime();
  view.screenWidth = sw::Screen::width();
  view.screenHeight = sw::Screen::height();
  view.screen = ScreenOf(GameStateManager::gameState(scene).CurrentState());
  view.button = ButtonOf(scene, view.screen);
  view.stickReach = DragCtrl::Radius;
  view.towerReach = TowerCtrl::kZoneFront;

  sw::GameObject* level = LevelInPlay(board);
  view.level = level != nullptr ? MatchView::KeyOf(*level) : 0;
  view.player.reset();
  view.rivals.clear();
  view.gates.clear();
  // Room for the gates and the finale's targets from the first look on: they come in play, and
  // a later look then allocates nothing.
  constexpr size_t kRoom = 16;
  view.gates.reserve(kRoom);
  view.finale.targets.reserve(kRoom);
  board.targetColliders.reserve(kRoom);
  board.carriers.reserve(kRoom);
  if (level != nullptr) {
    board.players.Each([&](PlayerMove& me) {
      if (Within(me.gameObject(), level)) {
        MatchView::Player p;
        p.position = me.transform().position();
        p.carried = Carried(board, me.gameObject());
        p.id = me.id;
        p.playing = me.playing();
        view.player = p;
      }
    });
    board.rivals.Each([&](EnemyMove& rival) {
      if (Within(rival.gameObject(), level)) {
        view.rivals.push_back({rival.transform().position(), Carried(board, rival.gameObject())});
      }
    });
  }
  board.gates.Each([&](MultCtrl& gate) {
    view.gates.push_back({MatchView::KeyOf(gate), gate.transform().position(),
                          gate.gameObject().activeInHierarchy()});
  });
  view.heading = 0.0f;
  bool headingSeen = false;
  board.matches.Each([&](GameManager& match) {
    if (!headingSeen && match.mainCamera) {
      headingSeen = true;
      const sw::Quat& turn = match.mainCamera->transform().localRotation();
      if (!board.headingKnown || std::memcmp(&turn, &board.headingTurn, sizeof(turn)) != 0) {
        board.headingKnown = true;
        board.headingTurn = turn;
        board.heading = sw::math::ToEuler(turn).y;
      }
      view.heading = board.heading;
    }
  });
  FillFinale(board, view.finale);
  return level;
}

}  // namespace

void FillMatchView(sw::Scene& scene, MatchView& view) {
  MatchBoard& board = scene.System<MatchBoard>();
  const sw::GameObject* level = FillScreen(scene, board, view);
  FillPlanLists(scene, board, level, view);
  view.lookAround = nullptr;
}

void GlanceAtMatch(sw::Scene& scene, MatchView& view, const MatchView::Focus& focus) {
  MatchBoard& board = scene.System<MatchBoard>();
  FillFocus(scene, FillScreen(scene, board, view), focus, view);
  // Two pointers: small enough for the function to hold without an allocation each frame. The
  // scene has not run since the glance, so the level in play is the same.
  view.lookAround = [&scene, &view] {
    MatchBoard& board = scene.System<MatchBoard>();
    FillPlanLists(scene, board, LevelInPlay(board), view);
  };
}
