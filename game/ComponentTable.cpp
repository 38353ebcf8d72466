// Every game component type, in the order of the game's subsystems. A type missing here cannot
// appear in a scene file: the loader reports it as unknown.

#include "game/ComponentTable.h"

#include "content/AssetBundleScene.h"
#include "content/DownloadObbExample.h"
#include "content/VrConsole.h"
#include "core/DeathZone.h"
#include "core/DestructibleObject.h"
#include "core/HpMachine.h"
#include "core/PlayerController.h"
#include "core/Weapon.h"
#include "effects/AnimExplosionOn.h"
#include "effects/Big_explo.h"
#include "effects/Big_explo_active.h"
#include "effects/CanBeDestroyed.h"
#include "effects/Carefully.h"
#include "effects/Carefully_activate.h"
#include "effects/DestroyTimer.h"
#include "effects/ExploAnim.h"
#include "effects/ExploDamage.h"
#include "effects/Explotion.h"
#include "effects/Fonar.h"
#include "effects/PhysicaForce.h"
#include "effects/Projector.h"
#include "effects/SetColliders.h"
#include "effects/Trigger_explo.h"
#include "effects/goil_object_delete.h"
#include "enemies/EnemyMob.h"
#include "enemies/SmartZombie.h"
#include "enemies/Swat.h"
#include "enemies/Zombie.h"
#include "interaction/Always_up.h"
#include "interaction/Bomb.h"
#include "interaction/CameraTrigger.h"
#include "interaction/HandManager.h"
#include "interaction/Key.h"
#include "interaction/LookAtPlayer.h"
#include "interaction/Loker.h"
#include "interaction/Magnit.h"
#include "interaction/PlayerInteraction.h"
#include "interaction/RayTeleport.h"
#include "interaction/TeleportPoint.h"
#include "interaction/TpCamera.h"
#include "missions/AddPoint.h"
#include "missions/Delete_zone.h"
#include "missions/GameOver.h"
#include "missions/HeadUpDisplay.h"
#include "missions/Load_score.h"
#include "missions/MissionStage.h"
#include "missions/Spawn.h"
#include "missions/TaskDisplay.h"
#include "missions/TriggerZone.h"
#include "missions/TriggerZonePlayerStage.h"
#include "flow/Cast_creator.h"
#include "flow/ChosenScenePage.h"
#include "flow/Dorvin_Load_Scene.h"
#include "flow/FlyDemo.h"
#include "flow/LoadScene.h"
#include "flow/MemoryScene.h"
#include "flow/RestartAnimator.h"
#include "flow/TimeExit.h"
#include "flow/TimerExit.h"
#include "flow/TimerScene.h"
#include "flow/UiController.h"
#include "flow/UiSlider.h"
#include "flow/VRDorvin.h"
#include "flow/VrButton.h"
#include "flow/VrMode.h"
#include "flow/WebCore.h"
#include "flow/gro.h"
#include "platform/scene/Registry.h"
#include "progress/AchievementManager.h"
#include "progress/AchievementView.h"
#include "progress/ColorManager.h"
#include "progress/Difficulty.h"
#include "vehicles/Atak_me.h"
#include "vehicles/BAZUKA.h"
#include "vehicles/BAZUKA_OFF.h"
#include "vehicles/Bazuka_screen.h"
#include "vehicles/Bazuka_sound.h"
#include "vehicles/Control_machine.h"
#include "vehicles/Control_machine_active.h"
#include "vehicles/Control_machine_dot.h"
#include "vehicles/EnemyPvo.h"
#include "vehicles/EnemyRoket.h"
#include "vehicles/Exp_mach_sound.h"
#include "vehicles/Exp_machine.h"
#include "vehicles/LookAt_me.h"
#include "vehicles/PVO_korrekt_roket.h"
#include "vehicles/PVO_off.h"
#include "vehicles/PVO_roket.h"
#include "vehicles/Roket.h"
#include "vehicles/RoketNPC.h"
#include "vehicles/VertoDamage.h"

namespace vr {

// Adds the game's own component types to the given registry, one Add for each game component
// header included above. Platform types such as Animator, TextMesh and NavMeshAgent also appear in
// scenes but are not listed here. It has to run before the registry is relied on: the fuzz world
// calls it on Registry::Global() before making its Engine, and the bundle entry creates that world
// before it takes RegisteredComponentTypes() into a static. The function keeps no flag against a
// second call; the fuzz world calls it once because the world itself is a static.
void RegisterGameComponents(Registry& registry) {
    // Player and combat core
    registry.Add<PlayerController>();
    // A new component needs both its header above and a line in one of these groups. Without the
    // line the program still compiles, and the gap shows when a scene naming the type is loaded.
    registry.Add<Weapon>();
    registry.Add<DestructibleObject>();
    registry.Add<HpMachine>();
    registry.Add<DeathZone>();
    // Ground enemies
    registry.Add<Zombie>();
    registry.Add<Swat>();
    registry.Add<SmartZombie>();
    registry.Add<EnemyMob>();
    // Player interaction and movement
    registry.Add<PlayerInteraction>();
    registry.Add<HandManager>();
    registry.Add<Key>();
    // The spelling is that of the class. Scene files ask for components by type name, so a
    // respelling has to reach the class, this line and the scenes that use it together.
    registry.Add<Loker>();
    registry.Add<Bomb>();
    registry.Add<RayTeleport>();
    registry.Add<TeleportPoint>();
    registry.Add<TpCamera>();
    registry.Add<CameraTrigger>();
    registry.Add<Magnit>();
    registry.Add<Always_up>();
    registry.Add<LookAtPlayer>();
    // Missions, HUD and scoring
    registry.Add<HeadUpDisplay>();
    registry.Add<GameOver>();
    registry.Add<AddPoint>();
    registry.Add<Load_score>();
    registry.Add<TriggerZone>();
    // This is a separate type from TriggerZone and needs its own line, since each Add names
    // exactly one class.
    registry.Add<TriggerZonePlayerStage>();
    registry.Add<Spawn>();
    registry.Add<MissionStage>();
    registry.Add<Delete_zone>();
    registry.Add<TaskDisplay>();
    // Rockets, air defence and vehicles
    registry.Add<Roket>();
    // Several types here have near-identical names: Roket, RoketNPC, EnemyRoket, PVO_roket and
    // PVO_korrekt_roket are five classes, so none of their lines is a duplicate to be merged.
    registry.Add<RoketNPC>();
    registry.Add<EnemyRoket>();
    registry.Add<PVO_roket>();
    registry.Add<PVO_korrekt_roket>();
    registry.Add<BAZUKA>();
    registry.Add<Bazuka_screen>();
    registry.Add<BAZUKA_OFF>();
    registry.Add<Bazuka_sound>();
    registry.Add<EnemyPvo>();
    registry.Add<Atak_me>();
    registry.Add<LookAt_me>();
    registry.Add<PVO_off>();
    registry.Add<VertoDamage>();
    registry.Add<Control_machine>();
    registry.Add<Control_machine_dot>();
    registry.Add<Control_machine_active>();
    registry.Add<Exp_machine>();
    registry.Add<Exp_mach_sound>();
    // Explosions and scenery effects
    registry.Add<Explotion>();
    registry.Add<ExploDamage>();
    registry.Add<ExploAnim>();
    registry.Add<CanBeDestroyed>();
    registry.Add<Trigger_explo>();
    registry.Add<Big_explo>();
    registry.Add<Big_explo_active>();
    registry.Add<Carefully>();
    registry.Add<Carefully_activate>();
    registry.Add<Projector>();
    registry.Add<PhysicaForce>();
    registry.Add<AnimExplosionOn>();
    registry.Add<SetColliders>();
    registry.Add<goil_object_delete>();
    registry.Add<DestroyTimer>();
    registry.Add<Fonar>();
    // Scene switching and timers
    registry.Add<LoadScene>();
    // Headers from flow/ are spread over two groups, this one and the gaze buttons below. Look in
    // both before adding a flow type, so that it is not listed twice.
    registry.Add<Dorvin_Load_Scene>();
    registry.Add<TimerScene>();
    registry.Add<TimeExit>();
    // TimerExit and TimeExit, one line up, are different classes with a header each.
    registry.Add<TimerExit>();
    registry.Add<MemoryScene>();
    registry.Add<Cast_creator>();
    registry.Add<UiController>();
    // Gaze buttons and menu widgets
    registry.Add<VrButton>();
    registry.Add<UiSlider>();
    // WebCore overrides neither Start nor Update, so placing it in a scene does nothing until its
    // OpenLink operation is called.
    registry.Add<WebCore>();
    // VREnabled defaults to false, so a scene that places VrMode without setting the field is
    // switched to a single view when it starts.
    registry.Add<VrMode>();
    registry.Add<VRDorvin>();
    registry.Add<gro>();
    registry.Add<RestartAnimator>();
    registry.Add<FlyDemo>();
    registry.Add<ChosenScenePage>();
    // Difficulty, colour theme and achievements
    registry.Add<Difficulty>();
    registry.Add<ColorManager>();
    // The recorder and AchievementView start from stored settings, so NeedScene, Difficulty and
    // Achievement have to be written before they start. The achievement fuzz entry stores them
    // first and then adds both components.
    registry.Add<AchievementManager>();
    registry.Add<AchievementView>();
    // Content delivery and diagnostics
    registry.Add<AssetBundleScene>();
    registry.Add<DownloadObbExample>();
    // No step after the last Add closes the table, so further groups can follow here.
    registry.Add<VrConsole>();
}

}  // namespace vr
