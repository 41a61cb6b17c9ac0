//Maya ASCII 2020 scene
//Name: normal_mapped_ship.ma
//Last modified: Sun, Dec 13, 2026 06:28:04 PM
//Codeset: UTF-8
requires maya "2020";
currentUnit -l centimeter -a degree -t film;
fileInfo "application" "maya";
createNode transform -s -n "persp";
	setAttr ".t" -type "double3" 28 21 28;
	setAttr ".r" -type "double3" -27.93835272960238 44.99999999999997 0;
createNode camera -s -n "perspShape" -p "|persp";
	setAttr ".coi" 44.82186966202994;
createNode transform -s -n "top";
	setAttr ".v" no;
	setAttr ".t" -type "double3" 0 100.1 0;
	setAttr ".r" -type "double3" -90 0 0;
createNode camera -s -n "topShape" -p "|top";
	setAttr ".coi" 100.1;
	setAttr ".fcp" 1000;
	setAttr ".o" yes;
	setAttr ".ow" 30;
	setAttr ".rnd" no;
createNode transform -s -n "front";
	setAttr ".v" no;
	setAttr ".t" -type "double3" 0 0 100.1;
createNode camera -s -n "frontShape" -p "|front";
	setAttr ".coi" 100.1;
	setAttr ".fcp" 1000;
	setAttr ".o" yes;
	setAttr ".ow" 30;
	setAttr ".rnd" no;
createNode transform -s -n "side";
	setAttr ".v" no;
	setAttr ".t" -type "double3" 100.1 0 0;
	setAttr ".r" -type "double3" 0 90 0;
createNode camera -s -n "sideShape" -p "|side";
	setAttr ".coi" 100.1;
	setAttr ".fcp" 1000;
	setAttr ".o" yes;
	setAttr ".ow" 30;
	setAttr ".rnd" no;
createNode joint -n "Root";
createNode transform -n "hull" -p "|Root";
createNode mesh -n "hullShape" -p "|Root|hull";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 32 ".uvst[0].uvsp[0:31]" -type "float2"
		0 0 0.125 0 0.25 0 0.375 0
		0.5 0 0.625 0 0.75 0 0.875 0
		0 0.15 0.125 0.15 0.25 0.15 0.375 0.15
		0.5 0.15 0.625 0.15 0.75 0.15 0.875 0.15
		0 0.3 0.125 0.3 0.25 0.3 0.375 0.3
		0.5 0.3 0.625 0.3 0.75 0.3 0.875 0.3
		0 0.45 0.125 0.45 0.25 0.45 0.375 0.45
		0.5 0.45 0.625 0.45 0.75 0.45 0.875 0.45;
	setAttr ".cuvs" -type "string" "map1";
	setAttr -s 32 ".vt[0:31]"
		1 0 -3 0.707107 0.707107 -3 1.7949e-09 1 -3
		-0.707107 0.707107 -3 -1 3.58979e-09 -3 -0.707107 -0.707107 -3
		-5.38469e-09 -1 -3 0.707107 -0.707107 -3 1 0 -1
		0.707107 0.707107 -1 1.7949e-09 1 -1 -0.707107 0.707107 -1
		-1 3.58979e-09 -1 -0.707107 -0.707107 -1 -5.38469e-09 -1 -1
		0.707107 -0.707107 -1 1 0 1 0.707107 0.707107 1
		1.7949e-09 1 1 -0.707107 0.707107 1 -1 3.58979e-09 1
		-0.707107 -0.707107 1 -5.38469e-09 -1 1 0.707107 -0.707107 1
		1 0 3 0.707107 0.707107 3 1.7949e-09 1 3
		-0.707107 0.707107 3 -1 3.58979e-09 3 -0.707107 -0.707107 3
		-5.38469e-09 -1 3 0.707107 -0.707107 3;
	setAttr -s 56 ".ed[0:55]"
		0 1 1 1 2 1 2 3 1 3 4 1 4 5 1
		5 6 1 6 7 1 7 0 1 8 9 1 9 10 1
		10 11 1 11 12 1 12 13 1 13 14 1 14 15 1
		15 8 1 16 17 1 17 18 1 18 19 1 19 20 1
		20 21 1 21 22 1 22 23 1 23 16 1 24 25 1
		25 26 1 26 27 1 27 28 1 28 29 1 29 30 1
		30 31 1 31 24 1 0 8 1 1 9 1 2 10 1
		3 11 1 4 12 1 5 13 1 6 14 1 7 15 1
		8 16 1 9 17 1 10 18 1 11 19 1 12 20 1
		13 21 1 14 22 1 15 23 1 16 24 1 17 25 1
		18 26 1 19 27 1 20 28 1 21 29 1 22 30 1
		23 31 1;
	setAttr -s 24 -ch 96 ".fc[0:23]" -type "polyFaces" 
		f 4 0 33 -9 -33
		mu 0 4 0 1 9 8
		f 4 1 34 -10 -34
		mu 0 4 1 2 10 9
		f 4 2 35 -11 -35
		mu 0 4 2 3 11 10
		f 4 3 36 -12 -36
		mu 0 4 3 4 12 11
		f 4 4 37 -13 -37
		mu 0 4 4 5 13 12
		f 4 5 38 -14 -38
		mu 0 4 5 6 14 13
		f 4 6 39 -15 -39
		mu 0 4 6 7 15 14
		f 4 7 32 -16 -40
		mu 0 4 7 0 8 15
		f 4 8 41 -17 -41
		mu 0 4 8 9 17 16
		f 4 9 42 -18 -42
		mu 0 4 9 10 18 17
		f 4 10 43 -19 -43
		mu 0 4 10 11 19 18
		f 4 11 44 -20 -44
		mu 0 4 11 12 20 19
		f 4 12 45 -21 -45
		mu 0 4 12 13 21 20
		f 4 13 46 -22 -46
		mu 0 4 13 14 22 21
		f 4 14 47 -23 -47
		mu 0 4 14 15 23 22
		f 4 15 40 -24 -48
		mu 0 4 15 8 16 23
		f 4 16 49 -25 -49
		mu 0 4 16 17 25 24
		f 4 17 50 -26 -50
		mu 0 4 17 18 26 25
		f 4 18 51 -27 -51
		mu 0 4 18 19 27 26
		f 4 19 52 -28 -52
		mu 0 4 19 20 28 27
		f 4 20 53 -29 -53
		mu 0 4 20 21 29 28
		f 4 21 54 -30 -54
		mu 0 4 21 22 30 29
		f 4 22 55 -31 -55
		mu 0 4 22 23 31 30
		f 4 23 48 -32 -56
		mu 0 4 23 16 24 31;
createNode transform -n "hull_LOD1" -p "|Root";
createNode mesh -n "hull_LOD1Shape" -p "|Root|hull_LOD1";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 12 ".uvst[0].uvsp[0:11]" -type "float2"
		0 0 0.166667 0 0.333333 0 0.5 0
		0.666667 0 0.833333 0 0 0.15 0.166667 0.15
		0.333333 0.15 0.5 0.15 0.666667 0.15 0.833333 0.15;
	setAttr ".cuvs" -type "string" "map1";
	setAttr -s 12 ".vt[0:11]"
		1 0 -3 0.5 0.866025 -3 -0.5 0.866025 -3
		-1 3.58979e-09 -3 -0.5 -0.866025 -3 0.5 -0.866025 -3
		1 0 3 0.5 0.866025 3 -0.5 0.866025 3
		-1 3.58979e-09 3 -0.5 -0.866025 3 0.5 -0.866025 3;
	setAttr -s 18 ".ed[0:17]"
		0 1 1 1 2 1 2 3 1 3 4 1 4 5 1
		5 0 1 6 7 1 7 8 1 8 9 1 9 10 1
		10 11 1 11 6 1 0 6 1 1 7 1 2 8 1
		3 9 1 4 10 1 5 11 1;
	setAttr -s 6 -ch 24 ".fc[0:5]" -type "polyFaces" 
		f 4 0 13 -7 -13
		mu 0 4 0 1 7 6
		f 4 1 14 -8 -14
		mu 0 4 1 2 8 7
		f 4 2 15 -9 -15
		mu 0 4 2 3 9 8
		f 4 3 16 -10 -16
		mu 0 4 3 4 10 9
		f 4 4 17 -11 -17
		mu 0 4 4 5 11 10
		f 4 5 12 -12 -18
		mu 0 4 5 0 6 11;
createNode transform -n "fin" -p "|Root";
	setAttr ".t" -type "double3" 0 1.3 0;
createNode mesh -n "finShape" -p "|Root|fin";
select -ne :defaultRenderLayer;
	setAttr ".g" yes;
select -ne :initialShadingGroup;
	setAttr ".ro" yes;
select -ne :initialParticleSE;
	setAttr ".ro" yes;
createNode polyCube -n "polyCube1";
	setAttr ".w" 0.1;
	setAttr ".h" 0.8;
	setAttr ".d" 1.5;
createNode file -n "hullImage";
	setAttr ".ftn" -type "string" "../gamedata/textures/hull.psd";
createNode phong -n "hullPaint";
	addAttr -ci true -ln "vl2ScriptName" -dt "string";
	setAttr ".vl2ScriptName" -type "string" "\\shaders\\hull.st";
createNode shadingEngine -n "hullPaintSG";
	setAttr ".ro" yes;
connectAttr ":lambert1.oc" ":initialShadingGroup.ss";
connectAttr ":lambert1.msg" ":initialMaterialInfo.m";
connectAttr ":initialShadingGroup.pa" ":renderPartition.st[0]";
connectAttr ":initialShadingGroup.msg" ":initialMaterialInfo.sg";
connectAttr ":initialParticleSE.pa" ":renderPartition.st[1]";
connectAttr "|Root|hull|hullShape.iog[0]" "hullPaintSG.dsm[0]";
connectAttr "|Root|hull_LOD1|hull_LOD1Shape.iog[0]" "hullPaintSG.dsm[1]";
connectAttr "polyCube1.out" "|Root|fin|finShape.i";
connectAttr "|Root|fin|finShape.iog[0]" "hullPaintSG.dsm[2]";
connectAttr "hullImage.oc" "hullPaint.c";
connectAttr "hullPaint.oc" "hullPaintSG.ss";
connectAttr "hullPaintSG.pa" ":renderPartition.st[2]";
select -ne "hullPaint";
// End of normal_mapped_ship.ma
