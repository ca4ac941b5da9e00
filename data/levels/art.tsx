<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="art" tilewidth="1024" tileheight="256" tilecount="49" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0">
  <image width="1024" height="64" source="../../build/gamedata/data/images/backdrop_sky.png"/>
 </tile>
 <tile id="1">
  <image width="48" height="24" source="../../build/gamedata/data/images/decor_brazier.png"/>
 </tile>
 <tile id="2">
  <image width="64" height="64" source="../../build/gamedata/data/images/decor_caustic.png"/>
 </tile>
 <tile id="3">
  <image width="128" height="48" source="../../build/gamedata/data/images/decor_cloud.png"/>
 </tile>
 <tile id="4">
  <image width="32" height="32" source="../../build/gamedata/data/images/decor_fall.png"/>
 </tile>
 <tile id="5">
  <image width="32" height="32" source="../../build/gamedata/data/images/decor_fall_foam.png"/>
 </tile>
 <tile id="6">
  <image width="64" height="96" source="../../build/gamedata/data/images/decor_grass.png"/>
 </tile>
 <tile id="7">
  <image width="64" height="64" source="../../build/gamedata/data/images/decor_light.png"/>
 </tile>
 <tile id="8">
  <image width="48" height="20" source="../../build/gamedata/data/images/decor_vent.png"/>
 </tile>
 <tile id="9">
  <image width="64" height="64" source="../../build/gamedata/data/images/decor_water.png"/>
 </tile>
 <tile id="10">
  <image width="1024" height="256" source="../../build/gamedata/data/images/ground_fill.png"/>
 </tile>
 <tile id="11">
  <image width="1024" height="256" source="../../build/gamedata/data/images/ground_rock.png"/>
 </tile>
 <tile id="12">
  <image width="1024" height="32" source="../../build/gamedata/data/images/ground_top.png"/>
 </tile>
 <tile id="13">
  <image width="64" height="64" source="../../build/gamedata/data/images/hero_level_ground.png"/>
 </tile>
 <tile id="14">
  <image width="64" height="24" source="../../build/gamedata/data/images/hero_level_platform.png"/>
 </tile>
 <tile id="15">
  <image width="64" height="64" source="../../build/gamedata/data/images/hero_level_wall.png"/>
 </tile>
 <tile id="16">
  <image width="16" height="96" source="../../build/gamedata/data/images/lantern_post.png"/>
 </tile>
 <tile id="17">
  <image width="128" height="256" source="../../build/gamedata/data/images/pit.png"/>
 </tile>
 <tile id="18">
  <image width="64" height="48" source="../../build/gamedata/data/images/sample_glow.png"/>
 </tile>
 <tile id="19">
  <image width="64" height="48" source="../../build/gamedata/data/images/sample_glow_alpha.png"/>
 </tile>
 <tile id="20">
  <image width="128" height="64" source="../../build/gamedata/data/images/sample_sheet.png"/>
 </tile>
 <tile id="21">
  <image width="32" height="32" source="../../build/gamedata/data/images/sample_sheet_grid.png"/>
 </tile>
 <tile id="22">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/coast/ground_fill.png"/>
 </tile>
 <tile id="23">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/coast/ground_rock.png"/>
 </tile>
 <tile id="24">
  <image width="1024" height="32" source="../../build/gamedata/data/images/scenery/coast/ground_top.png"/>
 </tile>
 <tile id="25">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/coast/horizon.png"/>
 </tile>
 <tile id="26">
  <image width="1024" height="1" source="../../build/gamedata/data/images/scenery/coast/horizon_base.png"/>
 </tile>
 <tile id="27">
  <image width="1024" height="64" source="../../build/gamedata/data/images/scenery/coast/sky.png"/>
 </tile>
 <tile id="28">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/desert/ground_fill.png"/>
 </tile>
 <tile id="29">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/desert/ground_rock.png"/>
 </tile>
 <tile id="30">
  <image width="1024" height="32" source="../../build/gamedata/data/images/scenery/desert/ground_top.png"/>
 </tile>
 <tile id="31">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/desert/horizon.png"/>
 </tile>
 <tile id="32">
  <image width="1024" height="1" source="../../build/gamedata/data/images/scenery/desert/horizon_base.png"/>
 </tile>
 <tile id="33">
  <image width="1024" height="64" source="../../build/gamedata/data/images/scenery/desert/sky.png"/>
 </tile>
 <tile id="34">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/forest/ground_fill.png"/>
 </tile>
 <tile id="35">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/forest/ground_rock.png"/>
 </tile>
 <tile id="36">
  <image width="1024" height="32" source="../../build/gamedata/data/images/scenery/forest/ground_top.png"/>
 </tile>
 <tile id="37">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/forest/horizon.png"/>
 </tile>
 <tile id="38">
  <image width="1024" height="1" source="../../build/gamedata/data/images/scenery/forest/horizon_base.png"/>
 </tile>
 <tile id="39">
  <image width="1024" height="64" source="../../build/gamedata/data/images/scenery/forest/sky.png"/>
 </tile>
 <tile id="40">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/meadow/horizon.png"/>
 </tile>
 <tile id="41">
  <image width="1024" height="1" source="../../build/gamedata/data/images/scenery/meadow/horizon_base.png"/>
 </tile>
 <tile id="42">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/snow/ground_fill.png"/>
 </tile>
 <tile id="43">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/snow/ground_rock.png"/>
 </tile>
 <tile id="44">
  <image width="1024" height="32" source="../../build/gamedata/data/images/scenery/snow/ground_top.png"/>
 </tile>
 <tile id="45">
  <image width="1024" height="256" source="../../build/gamedata/data/images/scenery/snow/horizon.png"/>
 </tile>
 <tile id="46">
  <image width="1024" height="1" source="../../build/gamedata/data/images/scenery/snow/horizon_base.png"/>
 </tile>
 <tile id="47">
  <image width="1024" height="64" source="../../build/gamedata/data/images/scenery/snow/sky.png"/>
 </tile>
 <tile id="48">
  <image width="1024" height="256" source="../../build/gamedata/data/images/water_body.png"/>
 </tile>
</tileset>
