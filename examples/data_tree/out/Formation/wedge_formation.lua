--  vl2 formation exporter generated file
--=============================================================================
--  Name    : wedge_formation.lua
--  Purpose : Lua definition file for formations in velmora 2.
--
--
--  Created Sunday, December 13, 2026 by the formation exporter.
--  Copyright Brightmoor. All rights reserved.
--=============================================================================

--  format   slot-number   vector-offset   vector-heading   vector-up
--  slot-number ranges from [0, number of slots).
--  offset determines offset from centre of formation.
--  heading and up determine coordinate system of ship.

formationSlot(0, {0.000,0.000,200.000}, {0.000,0.000,1.000}, {0.000,1.000,0.000} );
formationSlot(1, {-150.000,0.000,50.000}, {-0.259,0.000,0.966}, {0.000,1.000,0.000} );
formationSlot(2, {150.000,0.000,50.000}, {0.259,0.000,0.966}, {0.000,1.000,0.000} );
formationSlot(3, {0.000,0.000,-100.000}, {0.000,0.000,1.000}, {0.000,1.000,0.000} );
formationSlot(4, {0.000,0.000,-300.000}, {0.000,0.000,2.000}, {0.000,2.000,0.000} );
