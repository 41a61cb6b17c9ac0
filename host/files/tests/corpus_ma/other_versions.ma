//Maya ASCII 2016ff07 scene
file -rdi 1 -ns "ns" -rfn "nsRN" -typ "mayaAscii" "/a/b.ma";
file -rdi 2 -ns "inner" -rfn "ns:innerRN" "/a/c.ma";
file -r -ns "ns" -dr 1 -rfn "nsRN" -typ "mayaAscii" "/a/b.ma";
requires maya "2016ff07";
requires "Mayatomr" "8.5.1.7m - 3.5.6.7 ";
dataStructure -fmt "raw" -as "name=t:string=node";
createNode transform -n "a" -instanceable true;
	addAttr -ci true -dcb 0 -sn "w" -ln "weight" -at "double";
createNode skinCluster -n "skin1";
	setAttr ".ip[0].gtg" -type "string" "tag";
applyMetadata -fmt "raw" -v "channel\nname x\nendChannel\n" -scn;
futureCommand -mode 2 "a b" c;
