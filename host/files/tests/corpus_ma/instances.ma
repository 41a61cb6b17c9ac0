//Maya ASCII 8.5 scene
requires maya "8.5";
createNode transform -n "a1";
createNode transform -n "a2" -p "a1";
	setAttr ".t" -type "double3" 0 1 0 ;
createNode transform -n "a3" -p "|a1|a2";
createNode mesh -n "m" -p "|a1|a2|a3";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 3 ".vt[0:2]" 0 0 0 1 0 0 0 0 1;
	setAttr -s 3 ".ed[0:2]" 0 1 0 1 2 0 2 0 0;
	setAttr ".fc[0]" -type "polyFaces" f 3 0 1 2;
createNode transform -n "b3" -p "|a1|a2";
createNode transform -n "b1";
parent -s -nc -r -add "|a1|a2" "b1";
parent -s -nc -r -add "|a1|a2|a3|m" "|a1|a2|b3";
parent -w -s -nc -r -add "|a1|a2|b3";
select -ne "|b1|a2";
	setAttr ".tx" 2;
