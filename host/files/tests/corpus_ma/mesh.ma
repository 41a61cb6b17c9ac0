//Maya ASCII 2018 scene
requires maya "2018";
currentUnit -l centimeter -a degree -t film;
createNode transform -n "quad";
createNode mesh -n "quadShape" -p "quad";
	setAttr -k off ".v";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 4 ".uvst[0].uvsp[0:3]" -type "float2" 0 0 1 0 1 1 0 1;
	setAttr ".cuvs" -type "string" "map1";
	setAttr -s 4 ".vt[0:3]"  -0.5 0 0.5 0.5 0 0.5 -0.5 0 -0.5 0.5 0 -0.5;
	setAttr -s 5 ".ed[0:4]"  0 1 0 0 2 0 1 3 0 2 3 0 1 2 1;
	setAttr -s 6 ".n[0:5]" -type "float3"  0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0;
	setAttr -s 2 -ch 6 ".fc[0:1]" -type "polyFaces"
		f 3 0 4 -2
		mu 0 3 0 1 2
		f 3 2 -4 -5
		mu 0 3 1 3 2;
	setAttr ".pt[1]" -type "float3" 0 0.25 0;
createNode polyCube -n "polyCube1";
	setAttr ".w" 2;
	setAttr ".sd" 2;
createNode transform -n "box";
createNode mesh -n "boxShape" -p "box";
createNode groupId -n "groupId1";
createNode groupParts -n "groupParts1";
	setAttr ".ic" -type "componentList" 1 "f[0:3]";
connectAttr "polyCube1.out" "groupParts1.ig";
connectAttr "groupId1.id" "groupParts1.gi";
connectAttr "groupParts1.og" "boxShape.i";
connectAttr "quadShape.iog" ":initialShadingGroup.dsm" -na;
