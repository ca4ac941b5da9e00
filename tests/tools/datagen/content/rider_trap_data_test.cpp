/*
 * Tests the ini text built for the ride bomb and the traps against complete literals. Whole
 * strings are compared, so section order, key order, number format and the \r\n line ends all
 * count.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/datagen/content/rider_trap_data.hpp"

TEST(RiderTrapData, RideBombIniIsByteExact)
{
    // Both fly sections share one box centred on the object's origin: bbx=-24 with bbxs=48 spans
    // -24 to 24, and bby=-16 with bbys=32 spans -16 to 16.
    const std::string expected =
        "[damage]\r\ncoll_damage=1\r\nimpulse_vel=4\r\nimpulse_time=250\r\ndamage_vel_x=6\r\ndamage_vel_y=5\r\n"
        "[drop_item]\r\nmin=2\r\ndelta=2\r\na0=60\r\na1=120\r\n"
        "[fly_empty]\r\nname=data\\objects\\ride_bomb\\bomber_empty\r\nframes=4\r\ntime=400\r\nsprx=-32\r\n"
        "spry=-24\r\nbbx=-24\r\nbby=-16\r\nbbxs=48\r\nbbys=32\r\n"
        "[fly_bomb]\r\nname=data\\objects\\ride_bomb\\bomber_bomb\r\nframes=4\r\ntime=400\r\nsprx=-32\r\n"
        "spry=-24\r\nbbx=-24\r\nbby=-16\r\nbbxs=48\r\nbbys=32\r\n"
        "[param]\r\nstart_velocity=3\r\nstart_accel=0.2\r\nidle_damp=0.9\r\nbomb=data\\objects\\ride_bomb\\bomb\r\n"
        "[sound]\r\nstun=BOMBER_STUN\r\nattack=BOMBER_ATTACK\r\nfly=BOMBER_FLY\r\n";
    EXPECT_EQ(DataGen::BuildRideBombIni(), expected);
}

TEST(RiderTrapData, TrapIniNamesTheEightKindsInOrder)
{
    // A kind lists just the sounds it has, with no empty keys: bullet has start and fall but no
    // land.
    const std::string expected =
        "[acid]\r\ncharge=ACID_CHARGE\r\nshake=TRAP_SHAKE\r\nfall=TRAP_FALL\r\nland=ACID_LAND\r\n"
        "[forest_cone]\r\nshake=TRAP_SHAKE\r\nfall=TRAP_FALL\r\nland=CONE_LAND\r\n"
        "[lava_cone]\r\nshake=TRAP_SHAKE\r\nland=VOLCANO_LAND\r\n"
        "[lava_volcano]\r\nstart=VOLCANO_START\r\nland=VOLCANO_LAND\r\n"
        "[icecle]\r\ncharge=ICECLE_CHARGE\r\nshake=TRAP_SHAKE\r\nland=ICECLE_LAND\r\n"
        "[snow_volcano]\r\nstart=VOLCANO_START\r\nland=VOLCANO_LAND\r\n"
        "[bullet]\r\nstart=BULLET_START\r\nfall=BULLET_FLY\r\n"
        "[kaktus]\r\nstart=KAKTUS_START\r\nland=KAKTUS_LAND\r\n";
    EXPECT_EQ(DataGen::BuildTrapIni(), expected);
}
